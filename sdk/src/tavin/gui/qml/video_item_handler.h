#pragma once
// tavin::gui::qml::Video_item_handler: the registry of Video_items. It makes
// one Tavin_video_source per registered item, presents it through the
// presentation layer (held weakly, so the registry never keeps the layer
// alive), keys it by the source id the layer gives, finds the item that
// already shows a stream matching a query, and takes sources down again.
//
// Holds no lock: the video controller calls it on the GUI thread only.

#include <map>
#include <memory>
#include <string>

#include <QString>

class QQuickItem;

namespace tavin::lyr {
class Presentation_transducer_access;
}

namespace tavin::gui::qml {

class Tavin_video_source;
class Video_item;

class Video_item_handler {
public:
    Video_item_handler();
    ~Video_item_handler();
    Video_item_handler(const Video_item_handler&) = delete;
    Video_item_handler& operator=(const Video_item_handler&) = delete;

    void set_presentation(const std::shared_ptr<lyr::Presentation_transducer_access>& presentation);
    // Reports through the item's status. An item registered already is
    // left as it is.
    void register_video_item(Video_item* item);
    // The item of the registered source that best matches the query; null
    // when none matches or the query cannot be parsed.
    QQuickItem* find_item(const QString& query) const;
    void unregister_video_item(Video_item* item);
    void unregister_all();

    const std::map<std::string, std::shared_ptr<Tavin_video_source>>& sources() const noexcept { return sources_; }

private:
    std::weak_ptr<lyr::Presentation_transducer_access> presentation_;
    std::map<std::string, std::shared_ptr<Tavin_video_source>> sources_;
};

} // namespace tavin::gui::qml
