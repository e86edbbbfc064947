#pragma once
// tavin::gui::qml::Gst_base_type_source: the presentation source of a
// GStreamer video item. The presentation hands it every message of the
// item's stream; on the first message it makes its "gsttavinbasetypesrc"
// element (named after the presentation id), gives it caps from the codec
// metadata of the first data item the query asks for, announces the element
// (`element_ready`) and from then on offers the encoded frame of every
// message to the element. The item registry adds the announced element to a
// display decoder.
//
// receive_data runs on the presentation's delivery threads, never twice at
// once; element and size may be read once element_ready was emitted.
// element_ready is emitted on the delivering thread, and again after every
// message whose metadata gave no caps: receivers tolerate repeats.

#include <optional>
#include <utility>

#include <boost/property_tree/ptree.hpp>

// Qt's "slots" keyword would rename a member of the signal.
#pragma push_macro("slots")
#undef slots
#include "tavin/core/signal.h"
#pragma pop_macro("slots")
#include "tavin/gui/gst/gst_object_context.h"
#include "tavin/lyr/source.h"

namespace tavin::gui::qml {

// Registers the static GStreamer plug-in "stats" (the element
// "gsttavinbasetypesrc"). Called once per process by the first source.
void register_base_type_source_plugin();

class Gst_base_type_source : public lyr::Source {
public:
    using Element_ready = Signal<void(const gui::gst::Element_ptr&)>;

    // Copies the configuration, adding "transport" = 0 when missing;
    // registers "stats" on the first construction in the process.
    Gst_base_type_source(lyr::Resource_query query, const boost::property_tree::ptree& configuration);
    ~Gst_base_type_source() override;

    void receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>& message) override;
    const boost::property_tree::ptree& get_configuration() const override { return configuration_; }
    void on_transformation_selected() override {}

    // Empty before the first message (or when the element cannot be made).
    const gui::gst::Element_ptr& element() const noexcept { return element_; }
    // Width and height from the caps, when they have both.
    const std::optional<std::pair<int, int>>& size() const noexcept { return size_; }

    Element_ready element_ready;

private:
    boost::property_tree::ptree configuration_;
    gui::gst::Element_ptr element_;
    std::optional<std::pair<int, int>> size_;
    // Set once the factory failed, so the Error is written once.
    bool element_failed_ = false;
};

} // namespace tavin::gui::qml
