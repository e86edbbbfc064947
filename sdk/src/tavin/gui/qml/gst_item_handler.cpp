#include "tavin/gui/qml/gst_item_handler.h"

#include <atomic>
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

// Item's thread: size the item and, once its window has rendered (the qt
// sink shares the GL context the item has from then on), add its branch.
// The render thread only asks for the addition, through the window: the
// item may go meanwhile on its own thread, which alone can tell. The
// addition runs there, while the item lives and is still registered, since
// the decoder hands the item to its sink at once.
void hook_item(QQuickItem* item, const std::shared_ptr<Decoder>& decoder,
               const std::shared_ptr<Gst_base_type_source>& source, const std::shared_ptr<bool>& registered) {
    if (const auto& size = source->size()) {
        item->setImplicitWidth(size->first);
        item->setImplicitHeight(size->second);
    }
    QQuickWindow* window = item->window();
    if (window == nullptr) return;
    // Used on the item's thread; the render thread only shares it and
    // takes `fired`.
    struct Addition {
        QPointer<QQuickItem> item;
        std::shared_ptr<Decoder> decoder;
        std::shared_ptr<Gst_base_type_source> source;
        std::shared_ptr<bool> registered;
        QMetaObject::Connection connection;
        std::atomic<bool> fired{false};
    };
    auto addition = std::make_shared<Addition>();
    addition->item = item;
    addition->decoder = decoder;
    addition->source = source;
    addition->registered = registered;
    addition->connection = QObject::connect(
        window, &QQuickWindow::afterRendering, window,
        [addition, window] {
            if (addition->fired.exchange(true)) return;
            QMetaObject::invokeMethod(
                window,
                [addition] {
                    QObject::disconnect(addition->connection);
                    if (addition->item && *addition->registered)
                        addition->decoder->add_branch(addition->source->element(), addition->item.data());
                },
                Qt::QueuedConnection);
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
    // Cleared on the item's thread when the item is unregistered.
    auto registered = std::make_shared<bool>(true);
    // The element is announced again after messages without caps: hooked once.
    auto hooked = std::make_shared<std::atomic<bool>>(false);
    const QPointer<QQuickItem> guarded = item;
    source->element_ready.connect([decoder, weak_source, guarded, registered, hooked](const gui::gst::Element_ptr&) {
        auto held = weak_source.lock();
        if (!held || hooked->exchange(true)) return;
        // The item's own thread checks whether it still exists.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [decoder, held, guarded, registered] {
                if (guarded && *registered) hook_item(guarded.data(), decoder, held, registered);
            },
            Qt::AutoConnection);
    });
    if (presentation->create_presentation(source))
        items_.emplace(item, Entry{std::move(source), std::move(decoder), std::move(registered)});
}

void Gst_item_handler::unregister_item(QQuickItem* item) {
    const auto found = items_.find(item);
    if (found == items_.end()) return;
    *found->second.registered = false;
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
    for (const auto& [item, entry] : items_) *entry.registered = false;
    // The branches go even when the presentation has gone first: a branch
    // left in the shared decoder would keep drawing into a gone item.
    const auto presentation = presentation_.lock();
    for (const auto& [item, entry] : items_) {
        if (presentation) presentation->destroy_presentation(entry.source->query().id());
        const gui::gst::Element_ptr element = entry.source->element();
        entry.decoder->remove_branch(element, item);
    }
    items_.clear();
}

} // namespace tavin::gui::qml
