#include "tavin/gui/qml/gst_item_handler.h"

#include <exception>
#include <optional>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include "tavin/gui/qml/decoder.h"
#include "tavin/gui/qml/detail/item_source.h"
#include "tavin/gui/qml/gst_base_type_source.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/presentation_transducer_access.h"
#include "tavin/lyr/resource_query.h"

namespace tavin::gui::qml {

namespace {

void write(log::Severity severity, const Text& text) { log::Entry(severity).write(text); }

// Item's thread: size the item and, once its window has rendered, add its
// branch on the render thread.
void hook_item(QQuickItem* item, const std::shared_ptr<Decoder>& decoder,
               const std::shared_ptr<Gst_base_type_source>& source) {
    if (const auto& size = source->size()) {
        item->setImplicitWidth(size->first);
        item->setImplicitHeight(size->second);
    }
    QQuickWindow* window = item->window();
    if (window == nullptr) return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    // The GUI thread waits while the scene renders: an item gone before
    // then is seen gone here.
    const QPointer<QQuickItem> guarded = item;
    *connection = QObject::connect(
        window, &QQuickWindow::afterRendering, window,
        [connection, decoder, source, guarded] {
            if (!*connection) return;
            QObject::disconnect(*connection);
            *connection = {};
            if (!guarded) return;
            const gui::gst::Element_ptr element = source->element();
            decoder->add_branch(element, guarded.data());
        },
        Qt::DirectConnection);
    // A window with nothing changing does not render again by itself, and
    // the item shows nothing until its branch is added.
    window->update();
}

} // namespace

Gst_item_handler::Gst_item_handler() = default;

Gst_item_handler::~Gst_item_handler() = default;

void Gst_item_handler::set_presentation(const std::shared_ptr<lyr::Presentation_transducer_access>& presentation) {
    presentation_ = presentation;
}

void Gst_item_handler::register_item(QQuickItem* item, const QString& query_text, bool new_decoder) {
    const std::string text = query_text.toStdString();
    if (items_.count(item) != 0) {
        write(log::Severity::Warning, format(Text::format("VideoItem for '%s' already registred."), text));
        return;
    }
    write(log::Severity::Debug, format(Text::format("Registering videoItem for '%s'."), text));
    if (!shared_decoder_ && !new_decoder) shared_decoder_ = std::make_shared<Decoder>();
    if (text.empty()) return;
    auto resolved = detail::resolve_item_source(text, presentation_);
    if (!resolved) return;
    const auto& query = resolved->query;
    const auto& presentation = resolved->presentation;
    auto source = std::make_shared<Gst_base_type_source>(query, boost::property_tree::ptree());
    auto decoder = new_decoder ? std::make_shared<Decoder>(query.name() + " decoder", query.decoder())
                               : shared_decoder_;
    // The source is held weakly here: the handler lives in the source's own
    // signal. The posted call holds it strongly until it has run.
    const std::weak_ptr<Gst_base_type_source> weak_source = source;
    const QPointer<QQuickItem> guarded = item;
    source->element_ready.connect([decoder, weak_source, guarded](const gui::gst::Element_ptr&) {
        auto held = weak_source.lock();
        if (!held) return;
        // The item's own thread checks whether it still exists.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [decoder, held, guarded] {
                if (guarded) hook_item(guarded.data(), decoder, held);
            },
            Qt::AutoConnection);
    });
    if (presentation->create_presentation(source)) items_.emplace(item, Entry{std::move(source), std::move(decoder)});
}

void Gst_item_handler::unregister_item(QQuickItem* item) {
    const auto found = items_.find(item);
    if (found == items_.end()) return;
    {
        const gui::gst::Element_ptr element = found->second.source->element();
        found->second.decoder->remove_branch(element, item);
    }
    if (const auto presentation = presentation_.lock())
        presentation->destroy_presentation(found->second.source->query().id());
    items_.erase(found);
}

void Gst_item_handler::unregister_all() {
    if (items_.empty()) return;
    if (const auto presentation = presentation_.lock()) {
        for (const auto& [item, entry] : items_) {
            presentation->destroy_presentation(entry.source->query().id());
            const gui::gst::Element_ptr element = entry.source->element();
            entry.decoder->remove_branch(element, item);
        }
    }
    items_.clear();
}

} // namespace tavin::gui::qml
