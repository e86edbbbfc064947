/*
 * Starts the QML user interface and carries messages between it and the four pipes. Incoming
 * messages arrive on a delivering thread, pass the delivery gate and are posted to the GUI thread,
 * where they become JavaScript values for the dispatcher; outgoing actions are turned into pipe
 * messages in the opposite direction. Order matters throughout: receivers drop everything until
 * "startApp" has been dispatched by run, and the engine is deleted only after deliveries have been
 * cut off and sources unregistered. The engine and dispatcher pointers turn null at shutdown,
 * which calls still queued for the GUI thread check first.
 */
#include "application.h"

#include <exception>
#include <mutex>
#include <utility>

#include <QDateTime>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml>
#include <QtWebView/QtWebView>

#include "data_qml_types.h"
#include "report_types.h"
#include "projection_module.h"
#include "tavin/core/text.h"
#include "tavin/gui/flux/app_dispatcher.h"
#include "tavin/gui/flux/quick_flux.h"
#include "tavin/gui/pb/control_message_safe_wrapper.h"
#include "tavin/gui/qml/plugin.h"
#include "tavin/gui/util/font_icon_provider.h"
#include "tavin/log/entry.h"
#include "tavin/msg/container/v1/length_prefixed_file_reader.h"
#include "tavin/msg/container/v1/time_stamp.h"
#include "tavin/msg/controlmessages/v1/pipeline_file.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/util/app/application_info.h"

namespace tavin::app::qel {

namespace {

namespace pbc = pb::controlmessages::v1;
namespace prs = lyr::prs;
using msg::container::v1::stamp_to_time;
using msg::container::v1::time_to_stamp;

const char* const container_name = "QEL_Application";
constexpr std::int32_t in_direction = 2;
constexpr std::int32_t out_direction = 4;
constexpr std::int32_t both_ways = 2;

void warn(const Text& text) { log::Entry(log::Severity::Warning).write(text); }

// The types of the modules the program's QML imports; once per process,
// before the first engine.
void register_qml_types() {
    static std::once_flag once;
    std::call_once(once, [] {
        register_projection_types();
        gui::qml::Plugin().registerTypes("Tavin");
        gui::flux::register_quick_flux_types();
        register_report_types();
        // Uses the default URI "Tavin", the same one passed to the plugin above, so one import in
        // QML reaches both sets of types.
        register_data_qml_types();
    });
}

// The whole pipeline of the file, or nothing: a body cut by the end of the
// file is refused here, where the reader would take what parses of it.
std::shared_ptr<pbc::Pipeline> read_whole_pipeline(std::filesystem::path path) {
    msg::controlmessages::v1::pipeline_file_path(path);
    msg::container::v1::Length_prefixed_file_reader reader;
    // A file that does not open gives null with no warning from this function; only a cut record
    // is reported below.
    if (!reader.open(path)) return nullptr;
    auto pipeline = std::make_shared<pbc::Pipeline>();
    const auto status = reader.read_record(*pipeline, msg::container::v1::Length_prefix::fixed32);
    if (status == msg::container::v1::Record_status::cut)
        warn(format(Text::format("%s: Pipeline file '%s' ends inside its pipeline."), container_name, path.string()));
    // Just one status lets the pipeline out. A cut record may have filled part of the object
    // already, so the status decides and not the object's content.
    return status == msg::container::v1::Record_status::parsed ? pipeline : nullptr;
}

// Microseconds since the epoch as a JavaScript number.
QJSValue stamp_value(const prs::Time_point& time) { return QJSValue(static_cast<double>(time_to_stamp(time))); }

} // namespace

// The test and the count happen under one lock, so a delivery is either counted before close
// looks, and waited for, or refused. Each true result must be paired with exactly one leave; a
// missing one makes close wait for ever.
bool Application::Delivery_gate::enter() {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    ++in_flight_;
    return true;
}

// With two deliveries under way, the first leave brings the count from 2 to 1 and wakes nobody;
// the second brings it to 0 and releases a waiting close.
void Application::Delivery_gate::leave() {
    std::lock_guard lock(mutex_);
    if (--in_flight_ == 0) idle_.notify_all();
}

// Refuses new deliveries first and then waits for the counted ones, so the count can only fall
// while it waits. It must not be called from inside a delivery: that thread would wait for its own
// leave.
void Application::Delivery_gate::close() {
    std::unique_lock lock(mutex_);
    open_ = false;
    idle_.wait(lock, [this] { return in_flight_ == 0; });
}

// gui_application_ is the first member, so it is built before the pipes and destroyed after them.
// QGuiApplication keeps referring to argc and argv, which must therefore outlive this object.
Application::Application(int& argc, char** argv, const QUrl& main_url)
    : gui_application_(std::make_unique<QGuiApplication>(argc, argv)),
      prs_in_(prs::make_presentation_message_pipe("prs_message_pipe", in_direction)),
      prs_out_(prs::make_presentation_message_pipe("prs_message_pipe", out_direction)),
      control_in_(contracts::make_control_message_pipe("control_pipe", in_direction)),
      control_request_out_(contracts::make_control_message_pipe("control_request_pipe", out_direction)),
      pipes_(container_name) {
    // Until "startApp", what arrives is dropped.
    prs_in_->flow_model()->set_receiver([](const prs::Message_ptr&) {});
    control_in_->flow_model()->set_receiver([](const Control_message_safe&) {});

    QtWebView::initialize();
    const util::app::Application_info info;
    const QString data_root = QString::fromStdString(info.application_data_path().string());
    // These names are set before any QML is loaded, because settings objects created there derive
    // their storage location from them.
    QCoreApplication::setOrganizationName(QStringLiteral("Tavinworks"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tavinworks.invalid"));
    QCoreApplication::setApplicationName(QStringLiteral("Qelvane"));
    register_qml_types();

    engine_ = new QQmlApplicationEngine(this);
    presentation()->set_delivery_context(engine_);
    // The engine takes ownership of the image provider, so nothing here deletes it.
    engine_->addImageProvider(QStringLiteral("icon_provider"), new gui::util::Font_icon_provider);
    // Context properties have to exist before load: bindings in the main file are evaluated while
    // it loads and would find the names undefined.
    engine_->rootContext()->setContextProperty(QStringLiteral("tavin"), this);
    engine_->rootContext()->setContextProperty(QStringLiteral("tavinApplicationDataRoot"), data_root);
    engine_->load(main_url);
    dispatcher_ = gui::flux::App_dispatcher::of(engine_);

    // The pipes join the container last, when the dropping receivers are already in place.
    pipes_.add_pipe(prs_in_, both_ways);
    pipes_.add_pipe(prs_out_, both_ways);
    pipes_.add_pipe(control_in_, both_ways);
    pipes_.add_pipe(control_request_out_, both_ways);
}

// Serves also when run was never called or returned early, in which case the engine still exists.
// After a full run the pointer is null and the delete does nothing.
Application::~Application() {
    ui_running_ = false;
    // Once this returns, no gated delivery is still using the object. A receiver called later
    // finds its own share of the gate closed and returns before touching this object.
    gate_->close();
    prs_in_->flow_model()->set_receiver([](const prs::Message_ptr&) {});
    control_in_->flow_model()->set_receiver([](const Control_message_safe&) {});
    // Left to its QObject parent, the engine would be deleted by the base class destructor, after
    // the members, and with them the GUI application, had gone.
    delete engine_;
    engine_ = nullptr;
}

int Application::run() {
    if (engine_ == nullptr || engine_->rootObjects().isEmpty() || dispatcher_ == nullptr) return -1;
    initialize_projection_engine(*engine_);
    // The direct connection makes on_start_action run inside the dispatch below, so the real
    // receivers are installed before the event loop starts.
    start_connection_ = connect(dispatcher_, &gui::flux::App_dispatcher::dispatched, this,
                                &Application::on_start_action, Qt::DirectConnection);
    dispatcher_->dispatch(QStringLiteral("startApp"), QJSValue(QJSValue::UndefinedValue));
    const int result = QGuiApplication::exec();
    // From here on, messages that arrive are dropped on the delivering thread instead of being
    // posted to a loop that has ended.
    ui_running_ = false;
    // The window has gone: so do its video items, and their players with
    // them, before the engine. No event loop runs any more to delete them.
    video()->on_window_visible(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Sources deliver to the engine's thread through the engine: they go
    // before it does.
    presentation()->unregister_sources();
    // The delivery context was the engine, so it moves to this object before the engine is deleted
    // and no pointer to a dead object stays behind.
    presentation()->set_delivery_context(this);
    dispatcher_ = nullptr;
    delete engine_;
    engine_ = nullptr;
    return result;
}

void Application::on_start_action(const QString& type, const QJSValue&) {
    if (type != QLatin1String("startApp")) return;
    // Set before the receivers are installed, since both receive methods drop messages while the
    // flag is false.
    ui_running_ = true;
    // The receivers hold their own reference to the gate, which can thus outlive this object and
    // still turn late calls away.
    const auto gate = gate_;
    control_in_->flow_model()->set_receiver([this, gate](const Control_message_safe& message) {
        if (!gate->enter()) return;
        // Runs on the delivering thread. Catching here lets leave run after a failure; otherwise
        // the count would stay up and the destructor would never get past close.
        try {
            receive_control_message(message);
        } catch (const std::exception& e) {
            log::write_exception(log::Entry(log::Severity::Warning), e);
        }
        gate->leave();
    });
    prs_in_->flow_model()->set_receiver([this, gate](const prs::Message_ptr& message) {
        if (!gate->enter()) return;
        receive_presentation_message(message);
        gate->leave();
    });
    // Each handler has its own phase: a second "startApp" no longer reaches this method, and
    // on_action ignores that type. This keeps the receivers from being installed twice.
    disconnect(start_connection_);
    connect(dispatcher_, &gui::flux::App_dispatcher::dispatched, this, &Application::on_action, Qt::DirectConnection);
    Q_EMIT started();
}

void Application::receive_control_message(const Control_message_safe& message) {
    if (!ui_running_ || !message) return;
    // The video controller is served at once on the calling thread, without waiting for the GUI
    // thread, so it sees a message before QML does.
    video()->on_control_message(message);
    // The lambda keeps its own copy of the message. It runs immediately when called on this
    // object's thread and is queued otherwise; Qt discards queued calls whose context object has
    // been destroyed.
    QMetaObject::invokeMethod(
        this, [this, message] { dispatch_control_message(message); }, Qt::AutoConnection);
}

void Application::dispatch_control_message(const Control_message_safe& message) {
    if (engine_ == nullptr || dispatcher_ == nullptr) return;
    // Created without a parent on purpose: the garbage collector does not delete a QObject that
    // has one, so a parent would let wrappers pile up for as long as it lived.
    auto* wrapper = new gui::pb::Control_message_safe_wrapper(message);
    QJSValue value = engine_->newQObject(wrapper);  // JavaScript ownership
    dispatcher_->dispatch(QStringLiteral("controlMessage"), value);
}

void Application::receive_presentation_message(const prs::Message_ptr& message) {
    if (!ui_running_ || !message) return;
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            // Checked here and not before posting, because the engine may be deleted between the
            // two moments.
            if (engine_ == nullptr || dispatcher_ == nullptr) return;
            try {
                dispatch_presentation_message(*message);
            } catch (const std::exception& e) {
                warn(format(Text::format("%s: Presentation message not dispatched: %s"), container_name, e.what()));
            }
        },
        Qt::AutoConnection);
}

void Application::dispatch_presentation_message(const prs::Message& message) {
    if (message.type == prs::Message_type::recording_location_taken) {
        // This is the one place where recording_location_ is assigned. The message ends here and
        // is not dispatched as "presentationMessage".
        recording_location_ = QUrl::fromLocalFile(QString::fromStdString(message.recording_location));
        Q_EMIT recordingLocationChanged();
        return;
    }
    // Built whole before it goes out: a value without a name throws here.
    QJSValue object = engine_->newObject();
    object.setProperty(QStringLiteral("type"), QString::fromStdString(prs::message_type_names().name(message.type)));
    // Fields that the message does not carry are left off the object, so QML reads them as
    // undefined and not as a default value.
    if (message.state.status)
        object.setProperty(QStringLiteral("Playback_status"),
                           QString::fromStdString(prs::playback_status_names().name(*message.state.status)));
    if (message.playback_time) object.setProperty(QStringLiteral("Playback_time"), stamp_value(*message.playback_time));
    if (message.state.buffering)
        object.setProperty(QStringLiteral("Playback_buffering"),
                           QString::fromStdString(prs::playback_buffering_names().name(*message.state.buffering)));
    if (message.state.consumption)
        object.setProperty(QStringLiteral("Playback_consumption"),
                           QString::fromStdString(prs::playback_consumption_names().name(*message.state.consumption)));
    if (message.names) {
        object.setProperty(QStringLiteral("transducer"), QString::fromStdString(message.names->transducer));
        object.setProperty(QStringLiteral("sink"), QString::fromStdString(message.names->sink));
        object.setProperty(QStringLiteral("source"), QString::fromStdString(message.names->source));
    }
    if (!message.time_intervals.empty()) {
        QJSValue intervals = engine_->newArray(static_cast<quint32>(message.time_intervals.size()));
        quint32 index = 0;
        for (const auto& interval : message.time_intervals) {
            QJSValue entry = engine_->newObject();
            // The key tells whether the bound belongs to the interval. From 1000000 inclusive to
            // 2000000 exclusive becomes {min: 1000000, sup: 2000000}; with both ends open the keys
            // are inf and sup.
            entry.setProperty(interval.lower_closed ? QStringLiteral("min") : QStringLiteral("inf"),
                              stamp_value(interval.lower));
            entry.setProperty(interval.upper_closed ? QStringLiteral("max") : QStringLiteral("sup"),
                              stamp_value(interval.upper));
            intervals.setProperty(index++, entry);
        }
        object.setProperty(QStringLiteral("timeIntervals"), intervals);
    }
    // Present only when true; QML must treat a missing property as not stopped.
    if (message.stopped) object.setProperty(QStringLiteral("stopped"), true);
    dispatcher_->dispatch(QStringLiteral("presentationMessage"), object);
}

// The types this class dispatches itself, "controlMessage" and "presentationMessage", match
// neither test, so incoming messages are not sent out again.
void Application::on_action(const QString& type, const QJSValue& message) {
    if (!message.isObject()) return;
    if (type == QLatin1String("remoteSystemCommand") && message.hasProperty(QStringLiteral("command")))
        send_remote_system_command(message);
    else if (type == QLatin1String("presentationCommand") && message.hasProperty(QStringLiteral("command")))
        send_presentation_command(message);
}

void Application::send_remote_system_command(const QJSValue& message) {
    const std::string name = message.property(QStringLiteral("command")).toString().toStdString();
    const auto* value = pbc::MessageType_descriptor()->FindValueByName(name);
    // The command must be spelled exactly like a value of the protobuf enum. An unknown name is
    // ignored without a warning and uses up no request id.
    if (value == nullptr) return;
    auto control = std::make_shared<pbc::MessageBase>();
    auto* request = control->mutable_request();
    // Incremented before use, so the first id is 1. openPipeline draws on the same counter: a
    // command followed by a pipeline gets 1 and 2. The counter has no lock and relies on both
    // running on the GUI thread.
    request->set_id(++request_counter_);
    request->set_type(static_cast<pbc::MessageType>(value->number()));
    send_control_message(std::move(control));
}

void Application::send_presentation_command(const QJSValue& message) {
    const std::string command = message.property(QStringLiteral("command")).toString().toStdString();
    // The message is built completely before it is sent, so one bad field stops the whole command;
    // the exception ends in a warning and QML gets no error back.
    try {
        auto built = std::make_shared<prs::Message>(prs::message_type_names().value(command));
        if (message.hasProperty(QStringLiteral("data"))) {
            const QJSValue data = message.property(QStringLiteral("data"));
            const auto text = [&data](const char* key) {
                return data.property(QLatin1String(key)).toString().toStdString();
            };
            if (data.hasProperty(QStringLiteral("Playback_status")))
                built->state.status = prs::playback_status_names().value(text("Playback_status"));
            if (data.hasProperty(QStringLiteral("Playback_buffering")))
                built->state.buffering = prs::playback_buffering_names().value(text("Playback_buffering"));
            if (data.hasProperty(QStringLiteral("Playback_consumption")))
                built->state.consumption = prs::playback_consumption_names().value(text("Playback_consumption"));
            if (data.hasProperty(QStringLiteral("Playback_time"))) {
                // Expects a JavaScript Date, whereas dispatched messages carry Playback_time as a
                // number of microseconds. To send such a value back, QML must divide it by 1000
                // and make a Date of it.
                const QDateTime time = data.property(QStringLiteral("Playback_time")).toDateTime();
                if (!time.isValid()) throw std::invalid_argument("Playback_time is not a date.");
                const qint64 milliseconds = time.toMSecsSinceEpoch();
                // Has to come before the cast below: -1 converted to an unsigned 64-bit number
                // would become a time in the far future.
                if (milliseconds < 0) throw std::invalid_argument("Playback_time lies before 1970.");
                // Milliseconds become microseconds: 1500 turns into 1500000. Nothing finer than a
                // millisecond can be asked for.
                built->playback_time = stamp_to_time(static_cast<std::uint64_t>(milliseconds) * 1000U);
            }
        }
        prs_out_->flow_model()->send(std::move(built));
    } catch (const std::exception& e) {
        warn(format(Text::format("%s: Presentation command '%s' not sent: %s"), container_name, command, e.what()));
    }
}

void Application::send_control_message(std::shared_ptr<pbc::MessageBase> message) {
    control_request_out_->flow_model()->send(std::make_shared<Control_message_holder>(std::move(message)));
}

void Application::openPipeline(const QUrl& pipeline) {
    // A URL that is not a local file gives an empty path and is ignored below.
    const std::filesystem::path path = pipeline.toLocalFile().toStdString();
    std::error_code error;
    // The overload taking an error code reports a missing or unreadable path as false instead of
    // throwing into QML.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return;
    const auto read = read_whole_pipeline(path);
    // Returning here leaves the current recording location alone, because nothing has been sent
    // yet.
    if (!read) return;
    auto control = std::make_shared<pbc::MessageBase>();
    auto* request = control->mutable_request();
    request->set_id(++request_counter_);
    request->set_type(pbc::SET_PIPELINE);
    *request->MutableExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest)->mutable_pipeline() = *read;
    // The empty URL sends an empty location. It goes out before the pipeline request, though on a
    // different pipe.
    set_recording_location(QUrl());
    send_control_message(std::move(control));
}

void Application::set_recording_location(const QUrl& location) {
    auto message = std::make_shared<prs::Message>(prs::Message_type::set_recording_location);
    // Only the request is filled in; QML that reads the property straight after writing it still
    // gets the old value. A URL that is not local is sent as an empty string.
    message->recording_location = location.toLocalFile().toStdString();
    prs_out_->flow_model()->send(std::move(message));
}

} // namespace tavin::app::qel
