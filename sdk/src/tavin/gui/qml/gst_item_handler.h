#pragma once
// tavin::gui::qml::Gst_item_handler: the registry of GStreamer video items
// (the qt sink's GstGLVideoItem, made in QML). Each registered item gets a
// Gst_base_type_source presented through the presentation layer (held
// weakly) and a display decoder: the shared one, or one of its own named
// "<name> decoder". When the source has made its element, the item is
// sized on its own thread and, once its window has rendered after that
// (afterRendering, when the qt sink can share the item's GL context), its
// branch is added to the decoder, back on the item's thread where the
// item is known to be alive and registered.
//
// Holds no lock: the video controller calls it on the GUI thread only.

#include <map>
#include <memory>

#include <QString>

class QQuickItem;

namespace tavin::lyr {
class Presentation_transducer_access;
}

namespace tavin::gui::qml {

class Decoder;
class Gst_base_type_source;

class Gst_item_handler {
public:
    struct Entry {
        std::shared_ptr<Gst_base_type_source> source;
        std::shared_ptr<Decoder> decoder;
        // False once unregistered: a branch addition still on its way is
        // not made.
        std::shared_ptr<bool> registered;
    };

    Gst_item_handler();
    ~Gst_item_handler();
    Gst_item_handler(const Gst_item_handler&) = delete;
    Gst_item_handler& operator=(const Gst_item_handler&) = delete;

    void set_presentation(const std::shared_ptr<lyr::Presentation_transducer_access>& presentation);
    void register_item(QQuickItem* item, const QString& query, bool new_decoder);
    void unregister_item(QQuickItem* item);
    void unregister_all();

    const std::map<QQuickItem*, Entry>& items() const noexcept { return items_; }
    const std::shared_ptr<Decoder>& shared_decoder() const noexcept { return shared_decoder_; }

private:
    std::weak_ptr<lyr::Presentation_transducer_access> presentation_;
    std::map<QQuickItem*, Entry> items_;
    std::shared_ptr<Decoder> shared_decoder_;
};

} // namespace tavin::gui::qml
