#pragma once
// tavin::gui::qml::Video_controller: the `video` property of the
// application context, through which QML reaches video items. getSource
// hands out the Video_item that already shows a matching stream or makes,
// owns and registers one under the root item; GStreamer items made in QML
// register themselves. All are taken down when the pipeline stops or the
// window is hidden. It also shows the projection setup: the last one the
// system sent in a GET_DATA_CONTENT response, or the last one imported from
// a PanoTools project file, which wins while there is one, as a QSetup item
// under the root item (`setup`).
//
// GUI thread, except on_control_message, which runs on the thread that
// delivers the control message and posts its handling to the GUI thread,
// so no setup, item or registry is touched elsewhere.

#include <cstdint>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include "tavin/core/control_message_safe.h"
#include "tavin/gui/qml/gst_item_handler.h"
#include "tavin/gui/qml/video_item_handler.h"
#include "tavin/gui/util/posted_calls.h"

namespace tavin::lyr {
class Presentation_transducer_access;
}
namespace tavin::prj::model {
struct Setup;
}

namespace tavin::gui::qml {

class Video_item;

class Video_controller : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* rootItem READ root_item WRITE set_root_item NOTIFY root_item_changed)
    Q_PROPERTY(QQuickItem* setup READ setup NOTIFY setupChanged)
public:
    // Every item getSource makes is this large.
    static constexpr int item_width = 4096;
    static constexpr int item_height = 2048;
    // A project file larger than this is refused before it is read.
    static constexpr std::uintmax_t max_setup_file_size = std::uintmax_t(64) << 20;

    explicit Video_controller(QObject* parent = nullptr);
    // Unregisters every source; the items go with their parent.
    ~Video_controller() override;

    // Borrowed; null is ignored, every other write emits root_item_changed.
    QQuickItem* root_item() const noexcept { return root_item_; }
    void set_root_item(QQuickItem* item);
    // The setup display (a QSetup), null while there is none.
    QQuickItem* setup() const noexcept { return setup_display_; }
    // GUI thread.
    const std::shared_ptr<prj::model::Setup>& setup_from_backend() const noexcept { return setup_from_backend_; }
    const std::shared_ptr<prj::model::Setup>& setup_from_file() const noexcept { return setup_from_file_; }

    // Hands the transducer to both registries, which hold it weakly.
    void set_presentation(const std::shared_ptr<lyr::Presentation_transducer_access>& transducer);
    // Every control message of the application, in the delivering thread:
    // on the GUI thread, the projection setups of a GET_DATA_CONTENT
    // response are stored and a pipeline-stopped event resets the video
    // items.
    void on_control_message(const Control_message_safe& message);

    Q_INVOKABLE void register_video_item(tavin::gui::qml::Video_item* video_item);
    Q_INVOKABLE void unregister_video_item(tavin::gui::qml::Video_item* video_item);
    Q_INVOKABLE void register_item(QQuickItem* video_item, const QString& query, bool new_decoder);
    Q_INVOKABLE void unregister_item(QQuickItem* video_item);

    const Video_item_handler& video_items() const noexcept { return video_items_; }
    const Gst_item_handler& gst_items() const noexcept { return gst_items_; }

public Q_SLOTS:
    void on_window_visible(bool visible);
    // Imports a PanoTools project file as the setup on show.
    void on_setup_path_selected(const std::string& path);
    void on_setup_path_selected(const QString& path);
    // Rebuilds the setup display under the root item.
    void createSetupDisplay();
    // Null for an empty query, or when no item matches and there is no root
    // item.
    QQuickItem* getSource(const QString& query);

Q_SIGNALS:
    void setupChanged();
    void root_item_changed(QQuickItem* item);
    void setupFromPathChanged();
    void setupFromBackendChanged();

private:
    void handle_control_message(const Control_message_safe& message);
    void store_setup_from_backend(std::shared_ptr<prj::model::Setup> setup);
    void reset_video_items();

    util::Posted_calls posted_{this};

    std::shared_ptr<prj::model::Setup> setup_from_backend_;
    std::shared_ptr<prj::model::Setup> setup_from_file_;

    Video_item_handler video_items_;
    Gst_item_handler gst_items_;
    bool window_visible_ = false;
    QPointer<QQuickItem> root_item_;
    QPointer<QQuickItem> setup_display_;
};

} // namespace tavin::gui::qml
