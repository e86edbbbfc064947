#pragma once
// tavin::gui::qml::Video_controller: the `video` property of the
// application context, through which QML reaches video items and the
// projection setup display. For now it holds the QML root item under
// which they will live, the presentation transducer and the (still empty)
// setup display; the video items and setups join it later.
//
// GUI thread, except on_control_message, which runs on the thread that
// delivers the control message.

#include <memory>

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include "tavin/core/control_message_safe.h"

namespace tavin::lyr {
class Presentation_transducer_access;
}

namespace tavin::gui::qml {

class Video_controller : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* rootItem READ root_item WRITE set_root_item NOTIFY root_item_changed)
    Q_PROPERTY(QQuickItem* setup READ setup NOTIFY setupChanged)
public:
    explicit Video_controller(QObject* parent = nullptr);
    ~Video_controller() override;

    // Borrowed; null is ignored, every other write emits root_item_changed.
    QQuickItem* root_item() const noexcept { return root_item_; }
    void set_root_item(QQuickItem* item);
    // The setup display, null while there is none.
    QQuickItem* setup() const noexcept { return setup_display_; }

    // Shares the transducer the video items will be presented through.
    void set_presentation(std::shared_ptr<lyr::Presentation_transducer_access> transducer);
    // Every control message of the application, in the delivering thread.
    void on_control_message(const Control_message_safe& message);

Q_SIGNALS:
    void setupChanged();
    void root_item_changed(QQuickItem* item);

private:
    QPointer<QQuickItem> root_item_;
    QPointer<QQuickItem> setup_display_;
    std::shared_ptr<lyr::Presentation_transducer_access> transducer_;
};

} // namespace tavin::gui::qml
