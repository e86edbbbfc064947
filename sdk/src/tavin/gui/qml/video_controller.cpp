/*
 * Turns control messages, imported project files and QML calls into items below one root item. A
 * setup comes either from a control message, handled in a posted call, or from a file; storing it
 * emits a signal which the constructor has connected to createSetupDisplay. getSource finds or
 * makes video items and keeps them in video_items_, while gst_items_ holds the items given to
 * register_item. A stopped pipeline or a hidden window leads to reset_video_items, which empties
 * both registries.
 */
#include "tavin/gui/qml/video_controller.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <QMetaObject>
#include <QQmlEngine>

#include "tavin/gui/qml/video_item.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/presentation_transducer_access.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/DataContent.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/pb/json.h"
#include "tavin/pb/projection/Setup.pb.h"
#include "tavin/prj/model/indexed_setup.h"
#include "tavin/prj/model/setup.h"
#include "tavin/prj/qt/model/q_scene.h"
#include "tavin/prj/qt/model/q_setup.h"
#include "tavin/prj/util/pto/pto_import.h"
#include "tavin/util/text_file.h"

namespace tavin::gui::qml {

namespace {

namespace pbc = ::tavin::pb::controlmessages::v1;

void write(log::Severity severity, const Text& text) { log::Entry(severity).write(text); }

// The good setups of a GET_DATA_CONTENT response, in order, up to its
// first bad PROJECTION_SETUP entry, which ends the list.
std::vector<std::shared_ptr<prj::model::Setup>> received_setups(const pbc::MessageBase& message) {
    std::vector<std::shared_ptr<prj::model::Setup>> setups;
    if (!message.has_response() || message.response().type() != pbc::GET_DATA_CONTENT) return setups;
    const auto& extension = pbc::GetDataContentResponseMessage::GetDataContentResponse;
    if (!message.response().HasExtension(extension)) return setups;
    for (const auto& content : message.response().GetExtension(extension).datacontent()) {
        // Entries of another type, or lacking type, data or id, are passed over, whereas an
        // unusable PROJECTION_SETUP ends the loop. A good setup A, a foreign entry, an empty setup
        // B and a good setup C therefore give a list with A alone.
        if (!content.has_type() || !content.has_data() || !content.has_id() || content.type() != pbc::PROJECTION_SETUP)
            continue;
        if (content.data().empty()) {
            write(log::Severity::Debug,
                  format(Text::format("Video_controller: Empty PROJECTION_SETUP has been received: %s"), content.id()));
            break;
        }
        pb::projection::Setup parsed;
        if (!pb::from_json(content.data(), parsed)) {
            write(log::Severity::Error, format(Text::format("Error creating setup: %s"), content.id()));
            break;
        }
        auto setup = std::make_shared<prj::model::Setup>(prj::model::Indexed_setup().create_setup(parsed));
        if (setup->scenes.empty()) {
            write(log::Severity::Error, format(Text::format("Setup has no scene: %s"), content.id()));
            break;
        }
        write(log::Severity::Info, format(Text::format("Setup has been received: %s"), content.id()));
        setups.push_back(std::move(setup));
    }
    return setups;
}

// Only the first pipeline-state event of a message counts.
bool pipeline_stopped(const pbc::MessageBase& message) {
    for (const auto& event : message.events()) {
        if (event.type() != pbc::events::NEW_PIPELINE_STATE || !event.has_newpipelinestateevent()) continue;
        // Returning from inside the loop is what makes the first state decide: some other state
        // followed by a stopped one in the same message gives false.
        return event.newpipelinestateevent().state() ==
               pbc::events::NewPipelineStateEventMessage::RUNNINGSTATE_STOPPED;
    }
    return false;
}

} // namespace

Video_controller::Video_controller(QObject* parent) : QObject(parent) {
    // createSetupDisplay reads the members instead of taking arguments, and returns early while a
    // part is missing. Root item and setup can therefore arrive in either order, and whichever
    // comes second builds the display.
    connect(this, &Video_controller::root_item_changed, this, &Video_controller::createSetupDisplay);
    connect(this, &Video_controller::setupFromPathChanged, this, &Video_controller::createSetupDisplay);
    connect(this, &Video_controller::setupFromBackendChanged, this, &Video_controller::createSetupDisplay);
}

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
    // The setups, the items and both registries belong to the GUI thread;
    // the posted call holds the message. Parsing there also keeps the JSON
    // parser (which unwinds internally on bad input) from running under
    // the locks of the delivering pipe.
    posted_.post([this, message] { handle_control_message(message); });
}

void Video_controller::store_setup_from_backend(std::shared_ptr<prj::model::Setup> setup) {
    // Stored before the signal, because the connected createSetupDisplay reads this member while
    // the signal is being emitted.
    setup_from_backend_ = std::move(setup);
    Q_EMIT setupFromBackendChanged();
}

void Video_controller::on_setup_path_selected(const QString& path) { on_setup_path_selected(path.toStdString()); }

void Video_controller::on_setup_path_selected(const std::string& path) {
    std::unique_ptr<prj::model::Setup> setup;
    // A file that cannot be read is no (empty) project; a project file is a
    // few kilobytes, so a huge one is no project and is not read into
    // memory.
    std::error_code error;
    // With the error_code overload a missing file sets `error` instead of throwing. The limit is
    // 64 << 20, or 67108864 bytes, and a file of exactly that size is still read.
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size <= max_setup_file_size) {
        try {
            setup = prj::util::pto::parse(::tavin::util::read_text_file(path), [](const std::string& report) {
                write(log::Severity::Info, report);
            });
        } catch (const std::exception& exception) {
            log::write_exception(log::Entry(log::Severity::Info), exception);
        }
    }
    // Unreadable, oversized and unparsable files all end up here. setup_from_file_ is not touched,
    // so a failed import leaves the earlier setup on show.
    if (!setup) {
        write(log::Severity::Error, format(Text::format("Error loading setup from file %s"), path));
        return;
    }
    write(log::Severity::Info, format(Text::format("Setup has been loaded from %s"), path));
    setup_from_file_ = std::shared_ptr<prj::model::Setup>(std::move(setup));
    Q_EMIT setupFromPathChanged();
}

// Replaces the QSetup below the root item with one made from the current setup. An imported setup
// hides the one from the back end, which is still stored and updated meanwhile. Without a setup or
// a root item it returns before the old display is touched.
void Video_controller::createSetupDisplay() {
    const auto& setup = setup_from_file_ ? setup_from_file_ : setup_from_backend_;
    if (!setup || !root_item_) return;
    QQuickItem* root = root_item_;
    for (auto* old : root->findChildren<prj::qt::model::QSetup*>()) {
        // Its scenes were given the root item as parent: back to the setup,
        // so they go with it.
        if (auto* scenes = old->getScenes())
            for (int row = 0; row < scenes->count(); ++row)
                if (auto* scene = scenes->get(row)) scene->setParent(old);
        // deleteLater acts only when control is back in the event loop. Clearing the QObject
        // parent and the visual parent first makes the old display disappear now, and keeps
        // another rebuild before the deletion from finding it again.
        old->setParent(nullptr);
        old->setParentItem(nullptr);
        old->deleteLater();
    }
    auto* display = new prj::qt::model::QSetup(setup, root);
    setup_display_ = display;
    // On the root item's own thread the function runs at once, inside this call; from another
    // thread it is queued, and Qt drops it if the root item is destroyed first.
    QMetaObject::invokeMethod(
        root,
        [this, root] {
            // Read again through the QPointer instead of being captured, so a display deleted
            // before a queued run shows up as null and is skipped.
            auto* display = qobject_cast<prj::qt::model::QSetup*>(setup_display_.data());
            if (!display) return;
            if (auto* scenes = display->getScenes())
                for (int row = 0; row < scenes->count(); ++row) {
                    auto* scene = qobject_cast<QQuickItem*>(scenes->get(row));
                    if (!scene) continue;
                    scene->setParent(root);
                    scene->setSize(QSizeF(item_width, item_height));
                }
            Q_EMIT setupChanged();
        },
        Qt::AutoConnection);
}

void Video_controller::handle_control_message(const Control_message_safe& message) {
    std::vector<std::shared_ptr<prj::model::Setup>> setups;
    bool stopped = false;
    {
        // The reader lives only as long as the extraction. Storing setups and resetting items,
        // which run connected slots and QML handlers, happen after it has been released.
        const auto reader = message->read();
        setups = received_setups(*reader);
        stopped = pipeline_stopped(*reader);
    }
    // Each stored setup triggers a rebuild of its own, so of several in one message the last
    // remains as the back-end setup.
    for (auto& setup : setups) store_setup_from_backend(std::move(setup));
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
    // Only hiding acts on the items. Showing the window again makes none; that takes new getSource
    // or register calls.
    if (!visible) reset_video_items();
}

QQuickItem* Video_controller::getSource(const QString& query) {
    if (query.isEmpty()) return nullptr;
    if (QQuickItem* found = video_items_.find_item(query)) return found;
    if (!root_item_) return nullptr;
    // The root item as parent owns the new item, and is also where reset_video_items looks for it.
    auto* item = new Video_item(root_item_);
    // Without this the QML engine could take ownership of an object returned from an invokable
    // method and garbage-collect it while it is still registered.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->set_query(query);
    item->setWidth(item_width);
    item->setHeight(item_height);
    video_items_.register_video_item(item);
    return item;
}

// Takes down the Video_items below the root item and then empties both registries. Items created
// by getSource and those declared in QML are treated alike, since the search goes by type and
// descends through all levels of children.
void Video_controller::reset_video_items() {
    if (root_item_) {
        // findChildren returns a list of its own, so taking items away from their parent inside
        // the loop does not disturb the iteration.
        const auto items = root_item_->findChildren<Video_item*>();
        for (Video_item* item : items) {
            // Unregistering comes before the deletion, because the source holds a plain pointer to
            // the item and has to be detached while the item still exists. destruction() is
            // emitted next, when its receivers can still use the item.
            video_items_.unregister_video_item(item);
            Q_EMIT item->destruction();
            QMetaObject::invokeMethod(
                item,
                [item] {
                    // As with the setup display, both parents are cleared so that the item leaves
                    // the scene and the root item's children at once, although its deletion waits
                    // for the event loop.
                    item->setParent(nullptr);
                    item->setParentItem(nullptr);
                    item->deleteLater();
                },
                Qt::AutoConnection);
        }
    }
    // Reached without a root item too, and it covers items registered from outside the root item's
    // tree. Those are only unregistered here, not deleted.
    video_items_.unregister_all();
    gst_items_.unregister_all();
}

} // namespace tavin::gui::qml
