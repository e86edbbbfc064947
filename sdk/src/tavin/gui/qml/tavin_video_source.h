#pragma once
// tavin::gui::qml::Tavin_video_source: the presentation source of one
// Video_item. The presentation layer calls it on its delivering thread; it
// forwards the chosen transformation and every frame to the item until
// detached. Holds a plain pointer to the item: whoever deletes the item
// detaches first (the registry when it unregisters, the item itself
// otherwise).
//
// receive_data, receive and on_transformation_selected: delivering
// thread, serialised by the source mutex. detach: any thread; it waits
// for a delivery in progress.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "tavin/core/base_type_safe.h"
#include "tavin/lyr/source.h"

namespace tavin::gui::qml {

class Video_item;

// What reaches the item: kind 1, a message and the index of the data entry
// that carries the frame; kind 2, a raw frame payload; other kinds are
// ignored.
struct Video_data {
    int kind = 0;
    Base_type_safe message;
    int index = 0;
    std::string payload;
};

class Tavin_video_source : public lyr::Source {
public:
    Tavin_video_source(lyr::Resource_query query, const boost::property_tree::ptree& description, Video_item* item);
    ~Tavin_video_source() override;

    // Kind 1 with the first data entry carrying a stream the query asks
    // for; a message without one is dropped.
    void receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>& message) override;
    void receive(Video_data data);
    void on_transformation_selected() override;

    void detach();
    Video_item* get_item() const;

private:
    mutable std::mutex source_mutex_;
    std::mutex detach_mutex_;  // taken before source_mutex_, by detach only
    Video_item* item_;
};

} // namespace tavin::gui::qml
