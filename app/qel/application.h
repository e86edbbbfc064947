#pragma once
// tavin::app::qel::Application: joins the QML user interface to the SDK.
// It owns the GUI application, the QML engine and four pipes in the pipe
// container "QEL_Application": in and out "prs_message_pipe", in
// "control_pipe" and out "control_request_pipe". QML reaches it as the
// context property "tavin".
//
// Towards QML: from "startApp" on, every control message arriving on
// "control_pipe" goes to the video controller in the delivering thread and
// then, on the GUI thread, to the dispatcher as "controlMessage"; every
// presentation message as "presentationMessage" (a plain object), except
// the layer's answer to a new recording location, which sets
// `recordingLocation`. Messages before "startApp" and after the event loop
// are dropped.
// From QML: the actions "remoteSystemCommand" and "presentationCommand",
// `openPipeline` and writes of `recordingLocation` send on the out pipes.
//
// Made once per process, on the thread that becomes the GUI thread; every
// method runs there.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <QJSValue>
#include <QMetaObject>
#include <QUrl>

#include "tavin/contracts/control_message_pipe.h"
#include "tavin/gui/qml/app_context.h"
#include "tavin/lyr/pipe_container.h"
#include "tavin/lyr/prs/presentation_message_pipe.h"

class QGuiApplication;
class QQmlApplicationEngine;

namespace tavin::gui::flux {
class App_dispatcher;
}

namespace tavin::app::qel {

class Application : public gui::qml::App_context {
    Q_OBJECT
    Q_PROPERTY(QUrl recordingLocation READ recording_location WRITE set_recording_location NOTIFY
                   recordingLocationChanged)
public:
    // Loads the user interface from `main_url`; a file that does not load
    // leaves the engine without a root object, and run returns -1.
    Application(int& argc, char** argv, const QUrl& main_url = QUrl(QStringLiteral("qrc:/main.qml")));
    ~Application() override;

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Dispatches "startApp" and runs the event loop; the engine is deleted
    // when the loop ends. -1 when the user interface did not load.
    int run();

    lyr::Pipe_container& pipe_container() noexcept { return pipes_; }
    // Null once run has finished.
    QQmlApplicationEngine* engine() const noexcept { return engine_; }

    Q_INVOKABLE void openPipeline(const QUrl& pipeline);

    QUrl recording_location() const { return recording_location_; }
    // Asks the presentation layer to take the location; the property
    // changes when it answers.
    void set_recording_location(const QUrl& location);

Q_SIGNALS:
    void started();
    void recordingLocationChanged();

private:
    // Counts the deliveries from other threads, so that destruction waits
    // for those under way and refuses later ones.
    class Delivery_gate {
    public:
        bool enter();
        void leave();
        void close();

    private:
        std::mutex mutex_;
        std::condition_variable idle_;
        bool open_ = true;
        int in_flight_ = 0;
    };

    void on_start_action(const QString& type, const QJSValue& message);
    void on_action(const QString& type, const QJSValue& message);
    void receive_control_message(const Control_message_safe& message);
    void receive_presentation_message(const lyr::prs::Message_ptr& message);
    void dispatch_control_message(const Control_message_safe& message);
    void dispatch_presentation_message(const lyr::prs::Message& message);
    void send_remote_system_command(const QJSValue& message);
    void send_presentation_command(const QJSValue& message);
    void send_control_message(std::shared_ptr<pb::controlmessages::v1::MessageBase> message);

    std::unique_ptr<QGuiApplication> gui_application_;
    QQmlApplicationEngine* engine_ = nullptr;
    gui::flux::App_dispatcher* dispatcher_ = nullptr;
    std::int32_t request_counter_ = 0;
    std::shared_ptr<lyr::prs::Presentation_message_pipe> prs_in_;
    std::shared_ptr<lyr::prs::Presentation_message_pipe> prs_out_;
    std::shared_ptr<contracts::Control_message_pipe> control_in_;
    std::shared_ptr<contracts::Control_message_pipe> control_request_out_;
    lyr::Pipe_container pipes_;
    QUrl recording_location_;
    QMetaObject::Connection start_connection_;
    // Whether the user interface takes messages: from "startApp" until the
    // event loop has ended.
    std::atomic<bool> ui_running_{false};
    std::shared_ptr<Delivery_gate> gate_ = std::make_shared<Delivery_gate>();
};

} // namespace tavin::app::qel
