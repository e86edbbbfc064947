#include "tavin/gui/qml/video_controller.h"

#include <QMetaObject>
#include <QQmlEngine>

#include "tavin/gui/qml/video_item.h"
#include "tavin/lyr/presentation_transducer_access.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace tavin::gui::qml {

namespace {

namespace pbc = ::tavin::pb::controlmessages::v1;

// Only the first pipeline-state event of a message counts.
bool pipeline_stopped(const pbc::MessageBase& message) {
    for (const auto& event : message.events()) {
        if (event.type() != pbc::events::NEW_PIPELINE_STATE || !event.has_newpipelinestateevent()) continue;
        return event.newpipelinestateevent().state() ==
               pbc::events::NewPipelineStateEventMessage::RUNNINGSTATE_STOPPED;
    }
    return false;
}

} // namespace

Video_controller::Video_controller(QObject* parent) : QObject(parent) {}

Video_controller::~Video_controller() {
    video_items_.unregister_all();
    gst_items_.unregister_all();
}

void Video_controller::set_root_item(QQuickItem* item) {
    if (!item) return;
    root_item_ = item;
    Q_EMIT root_item_changed(item);
}

void Video_controller::set_presentation(const std::shared_ptr<lyr::Presentation_transducer_access>& transducer) {
    video_items_.set_presentation(transducer);
    gst_items_.set_presentation(transducer);
}

void Video_controller::on_control_message(const Control_message_safe& message) {
    if (!message) return;
    // The items and both registries belong to the GUI thread; the posted
    // call holds the message.
    posted_.post([this, message] { handle_control_message(message); });
}

void Video_controller::handle_control_message(const Control_message_safe& message) {
    bool stopped = false;
    {
        const auto reader = message->read();
        stopped = pipeline_stopped(*reader);
    }
    if (stopped) reset_video_items();
}

void Video_controller::register_video_item(Video_item* video_item) { video_items_.register_video_item(video_item); }

void Video_controller::unregister_video_item(Video_item* video_item) {
    video_items_.unregister_video_item(video_item);
}

void Video_controller::register_item(QQuickItem* video_item, const QString& query, bool new_decoder) {
    gst_items_.register_item(video_item, query, new_decoder);
}

void Video_controller::unregister_item(QQuickItem* video_item) { gst_items_.unregister_item(video_item); }

void Video_controller::on_window_visible(bool visible) {
    window_visible_ = visible;
    if (!visible) reset_video_items();
}

QQuickItem* Video_controller::getSource(const QString& query) {
    if (query.isEmpty()) return nullptr;
    if (QQuickItem* found = video_items_.find_item(query)) return found;
    if (!root_item_) return nullptr;
    auto* item = new Video_item(root_item_);
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->set_query(query);
    item->setWidth(item_width);
    item->setHeight(item_height);
    video_items_.register_video_item(item);
    return item;
}

void Video_controller::reset_video_items() {
    if (root_item_) {
        const auto items = root_item_->findChildren<Video_item*>();
        for (Video_item* item : items) {
            video_items_.unregister_video_item(item);
            Q_EMIT item->destruction();
            QMetaObject::invokeMethod(
                item,
                [item] {
                    item->setParent(nullptr);
                    item->setParentItem(nullptr);
                    item->deleteLater();
                },
                Qt::AutoConnection);
        }
    }
    video_items_.unregister_all();
    gst_items_.unregister_all();
}

} // namespace tavin::gui::qml
