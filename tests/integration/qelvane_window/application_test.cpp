// The application object in this process, with the program's own QML and
// static set-up: what QML's actions send down the pipes, what the pipes
// bring up to QML as actions and on which thread, and the numeric locale
// after start.

#include "application.h"

#include <QPointer>
#include <QQuickItem>

#include "tavin/gui/qml/video_item.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJSEngine>
#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "qt_message_handler.h"
#include "run_qelvane.h"
#include "support/collector.h"
#include "support/nothing_within.h"
#include "support/pipeline_definition.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tavin/contracts/control_message_pipe.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/gui/flux/app_dispatcher.h"
#include "tavin/gui/pb/control_message_safe_wrapper.h"
#include "tavin/lyr/mgr/presentation_layer_connector.h"
#include "tavin/lyr/pipe_container.h"
#include "tavin/lyr/prs/presentation_message_pipe.h"
#include "tavin/msg/container/v1/time_stamp.h"
#include "tavin/msg/controlmessages/v1/pipeline_file.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::test {
namespace {

namespace fs = std::filesystem;
namespace pbc = pb::controlmessages::v1;
namespace prs = lyr::prs;
using app::qel::Application;
using msg::container::v1::stamp_to_time;

// Upper bound for waits on other threads. A wait ends as soon as its condition holds, so a passing
// run does not spend this time.
constexpr int wait_ms = 10000;

// The system's side of the application's pipes: what the application sends
// is summed up in order, one text per message.
struct Probe {
    // The receivers capture `this`, so a Probe has to stay at one address for as long as the pipes
    // can deliver to it. They sit on the two pipes the application sends into; `events` and
    // `states` carry what a test sends to the application.
    Probe() {
        requests->flow_model()->set_receiver([this](const Control_message_safe& message) {
            const auto reader = message->read();
            const auto& request = reader->request();
            std::vector<const google::protobuf::FieldDescriptor*> fields;
            // ListFields returns just the fields that are set, set extensions included. A bare
            // request therefore counts 2 (id and type) and one carrying a pipeline counts 3, so a
            // stray extra field changes the text and fails the comparison.
            request.GetReflection()->ListFields(request, &fields);
            sent.put("request " + std::to_string(request.id()) + " " + std::to_string(request.type()) + " fields " +
                     std::to_string(fields.size()));
            last_request = message;
        });
        commands->flow_model()->set_receiver([this](const prs::Message_ptr& message) {
            sent.put("command " + std::to_string(static_cast<int>(message->type)) + " '" +
                     message->recording_location + "'");
            last_command = message;
        });
        pipes.add_pipe(requests, 2);
        pipes.add_pipe(events, 2);
        pipes.add_pipe(commands, 2);
        pipes.add_pipe(states, 2);
    }

    // Needs a finished application, as it connects to that object's pipe container. The result is
    // dropped: a failed connection shows up as texts missing from `sent`.
    void join(Application& application) { (void)pipes.connect(application.pipe_container(), {}, 2); }

    std::shared_ptr<contracts::Control_message_pipe> requests =
        contracts::make_control_message_pipe("control_request_pipe", 2);
    std::shared_ptr<contracts::Control_message_pipe> events = contracts::make_control_message_pipe("control_pipe", 4);
    // `commands` and `states` have the same pipe name; the second argument is what tells them
    // apart, so swapping the two numbers would swap the directions the tests rely on.
    std::shared_ptr<prs::Presentation_message_pipe> commands = prs::make_presentation_message_pipe("prs_message_pipe", 2);
    std::shared_ptr<prs::Presentation_message_pipe> states = prs::make_presentation_message_pipe("prs_message_pipe", 4);
    lyr::Pipe_container pipes{"Probe"};
    Collector<std::string> sent;
    // The newest whole message of either kind, for checks on content that the one-line texts leave
    // out. A later message replaces it.
    Control_message_safe last_request;
    prs::Message_ptr last_command;
};

// One action as QML received it.
struct Received {
    QString type;
    QString json;      // the message as JSON (plain objects)
    bool wrapper;      // the message is a control message's wrapper
    bool on_gui_thread;
};

class ApplicationTest : public testing::Test {
protected:
    // Members are initialised in the order of their declaration, so `dir` must stay declared
    // before `appdata`, which reads its path. The variable is set before make() creates the
    // application, which keeps the test's data in the temporary folder.
    ApplicationTest() : appdata("APPDATA", dir.path().c_str()) {}

    // Makes the application (with the program's main.qml) and the probe.
    void make(const QUrl& url = QUrl(QStringLiteral("qrc:/main.qml"))) {
        // The application comes first because the probe joins its pipe container. Tests send and
        // listen after this call.
        application = std::make_unique<Application>(argc, argv, url);
        probe.join(*application);
    }

    // Runs `body` inside the application's UI loop, after "startApp".
    void run(const std::function<void()>& body) {
        // ASSERT leaves this helper only, not the test that called it; the test goes on with its
        // own checks after run().
        ASSERT_TRUE(application);
        // A zero timer fires once the event loop turns, so the body runs inside application->run()
        // further down and on the GUI thread. Nothing in it has happened yet when singleShot
        // returns.
        QTimer::singleShot(0, application.get(), [this, body] {
            dispatcher = gui::flux::App_dispatcher::of(application->engine());
            QObject::connect(dispatcher, &gui::flux::App_dispatcher::dispatched, application.get(),
                             [this](const QString& type, const QJSValue& message) {
                                 // fromVariant makes a document from maps and lists. A message
                                 // that wraps a QObject converts to neither and leaves the JSON
                                 // empty, which is why the wrapper is recognised separately
                                 // through toQObject().
                                 const auto json = QJsonDocument::fromVariant(message.toVariant()).toJson(
                                     QJsonDocument::Compact);
                                 received.push_back({type, QString::fromUtf8(json),
                                                     qobject_cast<gui::pb::Control_message_safe_wrapper*>(
                                                         message.toQObject()) != nullptr,
                                                     QThread::currentThread() == qApp->thread()});
                             });
            // A failed ASSERT in the body returns from the body alone, so quit() still runs and
            // the test cannot hang in the loop. A body that expects something from another thread
            // must wait for it itself, since the loop ends right after it.
            body();
            QCoreApplication::quit();
        });
        // quit() ends the loop with 0, while a user interface that fails to load makes run()
        // return -1, so this also checks that the QML came up.
        EXPECT_EQ(application->run(), 0);
    }

    // A script object belongs to the engine that made it, so the messages are built with the
    // application's own engine. Plain strings such as QJSValue("On") belong to none and can be put
    // into them directly.
    QJSValue object(const std::vector<std::pair<QString, QJSValue>>& properties) {
        QJSValue made = application->engine()->newObject();
        for (const auto& [name, value] : properties) made.setProperty(name, value);
        return made;
    }
    // For use inside a run() body: `dispatcher` is null until run() has looked it up.
    void dispatch(const QString& type, const QJSValue& message) { dispatcher->dispatch(type, message); }
    // Copies the matching actions in the order they arrived, so index i can be compared with the
    // i-th message sent.
    std::vector<Received> of_type(const QString& type) const {
        std::vector<Received> found;
        for (const auto& item : received)
            if (item.type == type) found.push_back(item);
        return found;
    }

    Temp_dir dir;
    Scoped_env appdata;
    // Qt refers to argc and argv for the whole life of its application object, so they are members
    // declared before `application` and destroyed after it. The name is a writable array because
    // argv holds non-const pointers.
    int argc = 1;
    char program[9] = "qelvane";
    char* argv[2] = {program, nullptr};
    std::unique_ptr<Application> application;
    gui::flux::App_dispatcher* dispatcher = nullptr;
    Probe probe;
    std::vector<Received> received;
};

TEST_F(ApplicationTest, CommandsLeaveNumberedAndPipelinesAfterClearingTheRecordingLocation) {
    make();
    auto pipeline = make_v2_pipeline();
    add_component(pipeline, 1, "gate", "tavin::cmp::msg::Gate_component");
    const auto file = dir.path() / "gate.tvp";
    ASSERT_TRUE(msg::controlmessages::v1::write_pipeline_file(pipeline, file));
    // A body cut short, a body that is no pipeline, a folder, no file.
    const auto cut = dir.path() / "cut.tvp";
    {
        // Read in binary and cut by three bytes, so that the beginning is intact and the damage
        // lies at the end alone.
        const std::string whole = [&] {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before openPipeline() reads it.
        std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() - 3);
    }
    const auto garbage = dir.path() / "garbage.tvp";
    // The length 8 is needed because the text contains zero bytes; without it the string would end
    // at the first one and hold a single byte.
    std::ofstream(garbage, std::ios::binary) << std::string("\x04\0\0\0\xff\xff\xff\xff", 8);

    run([&] {
        // Names that are no message type send nothing and use no number.
        for (const char* name : {"NO_SUCH_TYPE", "start_pipeline", ""})
            dispatch("remoteSystemCommand", object({{"command", QJSValue(name)}}));
        dispatch("remoteSystemCommand", QJSValue("START_PIPELINE"));  // not an object
        // A valid command under another action name: it must send nothing, or the request below
        // would not get number 1.
        dispatch("someOtherAction", object({{"command", QJSValue("START_PIPELINE")}}));
        dispatch("remoteSystemCommand", object({{"command", QJSValue("START_PIPELINE")}}));

        for (const auto& refused : {cut, garbage, dir.path(), dir.path() / "none.tvp"})
            application->openPipeline(QUrl::fromLocalFile(QString::fromStdString(refused.string())));
        application->openPipeline(QUrl());
        application->openPipeline(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    });
    // The exact list shows that the refused files sent nothing, not even the command that clears
    // the location: it leaves only once a pipeline has been read, and before the request.
    // START_PIPELINE took number 1 and the pipeline number 2, so the failures used up none.
    EXPECT_EQ(probe.sent.items(),
              (std::vector<std::string>{"request 1 50 fields 2", "command 4 ''", "request 2 51 fields 3"}));
    ASSERT_TRUE(probe.last_request);
    // `sent` below refers into the message, so the reader is kept in a variable until the
    // comparison is done.
    const auto reader = probe.last_request->read();
    const auto& sent = reader->request().GetExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest).pipeline();
    // Protobuf messages have no equality operator, so the serialized bytes are compared.
    EXPECT_EQ(sent.SerializeAsString(), pipeline.SerializeAsString());
}

TEST_F(ApplicationTest, PresentationCommandsCarryTheirDataAndBadOnesSendNothing) {
    make();
    const QDateTime date = QDateTime::fromString("2024-03-05T06:07:08.009Z", Qt::ISODateWithMs);
    run([&] {
        auto* js = application->engine();
        const auto data = [&](const char* key, QJSValue value) { return object({{key, value}}); };
        // Refused: unknown command, the nameless type 7, unknown values,
        // a time before 1970 and one that is no date.
        dispatch("presentationCommand", object({{"command", QJSValue("No_such_command")}}));
        dispatch("presentationCommand", object({{"command", QJSValue("7")}}));
        // Each bad value goes with a valid command, so the value itself is what gets refused.
        // Names are matched by case: "on" is refused here while "On" is accepted further down.
        for (const auto& bad :
             {data("Playback_status", QJSValue("Paused")), data("Playback_buffering", QJSValue("on")),
              data("Playback_consumption", QJSValue("Maybe")),
              data("Playback_time", js->toScriptValue(QDateTime::fromString("1969-12-31T23:59:59Z", Qt::ISODate))),
              data("Playback_time", QJSValue("yesterday"))})
            dispatch("presentationCommand", object({{"command", QJSValue("Change_state_or_time")}, {"data", bad}}));
        dispatch("presentationCommand", object({{"command", QJSValue("Get_state_and_time")}}));
        dispatch("presentationCommand",
                 object({{"command", QJSValue("Change_state_or_time")},
                         {"data", object({{"Playback_buffering", QJSValue("On")},
                                          {"Playback_status", QJSValue("Playback")},
                                          {"Playback_time", js->toScriptValue(date)}})}}));
    });
    // Get_state_and_time gives type 2 and Change_state_or_time type 1, in the order dispatched.
    // The seven refused actions before them left no trace.
    EXPECT_EQ(probe.sent.items(), (std::vector<std::string>{"command 2 ''", "command 1 ''"}));
    ASSERT_TRUE(probe.last_command);
    const auto& command = *probe.last_command;
    EXPECT_EQ(command.state.buffering, prs::Playback_buffering::on);
    EXPECT_EQ(command.state.status, prs::Playback_status::playback);
    // Consumption was not in the data, so it stays unset instead of taking a default.
    EXPECT_FALSE(command.state.consumption);
    ASSERT_TRUE(command.playback_time);
    // Stamps count microseconds and Qt counts milliseconds: 1709618828009 ms becomes
    // 1709618828009000, and the 9 ms of the date must survive the conversion.
    EXPECT_EQ(msg::container::v1::time_to_stamp(*command.playback_time),
              static_cast<std::uint64_t>(date.toMSecsSinceEpoch()) * 1000U);
}

// `fill` sets what a case needs before the message is handed on; with an empty function the
// message keeps its defaults.
prs::Message_ptr presentation_message(prs::Message_type type, const std::function<void(prs::Message&)>& fill = {}) {
    auto message = std::make_shared<prs::Message>(type);
    if (fill) fill(*message);
    return message;
}

TEST_F(ApplicationTest, PresentationMessagesReachQmlAsPlainObjects) {
    make();
    const auto at = [](std::uint64_t stamp) { return stamp_to_time(stamp); };
    struct Case {
        prs::Message_ptr message;
        const char* json;
    };
    // The cases go from nearly empty to full: a field that is not set must be absent from the
    // JSON, not null or empty.
    const std::vector<Case> cases = {
        {presentation_message(prs::Message_type::state_and_time,
                              [](prs::Message& m) { m.state.status = prs::Playback_status::playback; }),
         R"({"Playback_status":"Playback","type":"State_and_time"})"},
        {presentation_message(prs::Message_type::playback_time_intervals), R"({"type":"Playback_time_intervals"})"},
        {presentation_message(prs::Message_type::playback_time_intervals,
                              [&](prs::Message& m) {
                                  // The flag after a bound says whether the bound belongs to the
                                  // interval. 1000 with false becomes "inf" and 2000 with true
                                  // "max"; 3000 with true becomes "min" and 4000 with false "sup".
                                  m.time_intervals = {{at(1000), false, at(2000), true}, {at(3000), true, at(4000), false}};
                              }),
         R"({"timeIntervals":[{"inf":1000,"max":2000},{"min":3000,"sup":4000}],"type":"Playback_time_intervals"})"},
        {presentation_message(prs::Message_type::state_and_time,
                              [&](prs::Message& m) {
                                  m.state = {prs::Playback_status::live, prs::Playback_buffering::off,
                                             prs::Playback_consumption::on};
                                  // In microseconds, and below 2^53, so the number stays exact as
                                  // a JavaScript double.
                                  m.playback_time = at(1709618828009000);
                                  // The order is transducer, sink, source, as the expected JSON
                                  // shows: "t", "s", "q".
                                  m.names = prs::Source_names{"t", "s", "q"};
                                  m.stopped = true;
                              }),
         R"({"Playback_buffering":"Off","Playback_consumption":"On","Playback_status":"Live",)"
         R"("Playback_time":1709618828009000,"sink":"s","source":"q","stopped":true,"transducer":"t","type":"State_and_time"})"},
    };
    run([&] {
        // Before the epoch, and a type without a name: nothing reaches QML.
        probe.states->flow_model()->send(presentation_message(prs::Message_type::state_and_time, [](prs::Message& m) {
            m.playback_time = boost::posix_time::ptime(boost::gregorian::date(1969, 12, 31));
        }));
        probe.states->flow_model()->send(presentation_message(static_cast<prs::Message_type>(8)));
        for (const auto& item : cases) probe.states->flow_model()->send(item.message);
    });
    const auto got = of_type("presentationMessage");
    // Equal counts show that the two messages sent first were dropped, and they keep the index in
    // the loop below within range.
    ASSERT_EQ(got.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // QJsonDocument orders the keys.
        EXPECT_EQ(got[i].json.toStdString(), cases[i].json) << i;
        EXPECT_TRUE(got[i].on_gui_thread);
    }
}

TEST_F(ApplicationTest, RecordingLocationChangesOnlyWhenTheLayerAnswers) {
    make();
    QSignalSpy changes(application.get(), &Application::recordingLocationChanged);
    const QUrl location = QUrl::fromLocalFile(QString::fromStdString((dir.path() / "recording").string()));
    run([&] {
        // Written by property name, the way QML does it. The write just sends the command; the
        // stored value and the signal wait for the answer.
        application->setProperty("recordingLocation", location);
        EXPECT_EQ(probe.sent.items(), (std::vector<std::string>{"command 4 '" + (dir.path() / "recording").string() + "'"}));
        EXPECT_EQ(changes.count(), 0);
        EXPECT_TRUE(application->recording_location().isEmpty());

        // The answer names another folder than the one asked for, so the check after the run can
        // tell that the property follows the layer and not the request.
        probe.states->flow_model()->send(presentation_message(
            prs::Message_type::recording_location_taken,
            [&](prs::Message& m) { m.recording_location = (dir.path() / "taken").string(); }));
        EXPECT_EQ(changes.count(), 1);
    });
    EXPECT_EQ(application->recording_location(),
              QUrl::fromLocalFile(QString::fromStdString((dir.path() / "taken").string())));
    // The application uses this answer up itself and does not pass it on to QML as an action.
    EXPECT_TRUE(of_type("presentationMessage").empty());
}

TEST_F(ApplicationTest, TheRealPresentationLayerAnswersAPipelinesClearedLocation) {
    make();
    auto connector = std::make_shared<lyr::mgr::Presentation_layer_connector>();
    // The layer joins the same container as the probe, so the probe still sees what the
    // application sends while the layer answers it.
    connector->connect_pipes(application->pipe_container());
    QSignalSpy changes(application.get(), &Application::recordingLocationChanged);
    auto pipeline = make_v2_pipeline();
    const auto file = dir.path() / "empty.tvp";
    ASSERT_TRUE(msg::controlmessages::v1::write_pipeline_file(pipeline, file));
    run([&] {
        // qWaitFor below keeps the event loop turning, so an answer that arrives from another
        // thread can be handled before the body returns and the loop quits.
        application->openPipeline(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        // The layer answers from its own threads.
        EXPECT_TRUE(QTest::qWaitFor([&] { return changes.count() > 0; }, wait_ms));
    });
    // The location was empty before and is empty after, so the signal reports the answer and not a
    // change of value.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(application->recording_location().isEmpty());
    // Commands take no request number: the pipeline is request 1 although a command left before
    // it.
    EXPECT_EQ(probe.sent.items(), (std::vector<std::string>{"command 4 ''", "request 1 51 fields 3"}));
}

TEST_F(ApplicationTest, ControlMessagesFromAPoolThreadReachQmlOnTheGuiThread) {
    make();
    const auto pool = ext::bst::asio::Io_service_context_singleton::instance();
    std::vector<Control_message_safe> messages;
    for (int id = 1; id <= 3; ++id) {
        auto base = std::make_shared<pbc::MessageBase>();
        base->mutable_response()->set_responseto(id);
        base->mutable_response()->set_type(pbc::START_PIPELINE);
        messages.push_back(std::make_shared<Control_message_holder>(std::move(base)));
    }
    // Before "startApp": dropped.
    probe.events->flow_model()->send(messages[0]);
    run([&] {
        // The posted jobs refer to this local, so the body must not end before both have put their
        // value.
        Collector<bool> sent_from_pool;
        // `i` is captured by value because the jobs run later, when the loop has moved on. Message
        // 0 was sent before the loop and is left out.
        for (std::size_t i = 1; i < messages.size(); ++i)
            boost::asio::post(pool->io_context(), [&, i] {
                probe.events->flow_model()->send(messages[i]);
                sent_from_pool.put(QThread::currentThread() != qApp->thread());
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return of_type("controlMessage").size() >= 2; }, wait_ms));
        // A job puts its value after sending, so two received actions do not yet mean that both
        // values are there. This wait covers the gap.
        EXPECT_EQ(sent_from_pool.wait_for(2), (std::vector<bool>{true, true}));
    });
    const auto got = of_type("controlMessage");
    // Exactly two: the message sent before the start has not turned up late either.
    ASSERT_EQ(got.size(), 2u);
    for (const auto& item : got) {
        EXPECT_TRUE(item.on_gui_thread);
        EXPECT_TRUE(item.wrapper);
    }
}

// The window hands the video controller its item container; when the window
// goes, its video items go, players and all.
TEST_F(ApplicationTest, ClosingTheWindowTakesTheVideoItemsDown) {
    make();
    // A QPointer turns null when its object is destroyed, so it can be tested after the run
    // without touching a dead item.
    QPointer<QQuickItem> item;
    bool told = false;
    run([&] {
        QQuickItem* root = application->video()->root_item();
        ASSERT_NE(root, nullptr);
        item = application->video()->getSource(QStringLiteral("?sink=video out"));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->parentItem(), root);
        // The slot writes to a local of the test, which outlives run(), where the window goes
        // down.
        QObject::connect(qobject_cast<gui::qml::Video_item*>(item.data()), &gui::qml::Video_item::destruction,
                         [&told] { told = true; });
    });
    // The application object still exists here, so the item went with the window and not with the
    // fixture.
    EXPECT_FALSE(item) << "still there after the window closed";
    EXPECT_TRUE(told) << "taken down by the video controller, not only by its parent";
}

TEST_F(ApplicationTest, UserInterfaceThatDoesNotLoadDispatchesNothing) {
    make(QUrl::fromLocalFile(QString::fromStdString((dir.path() / "missing.qml").string())));
    // Calls the application directly, as the run() helper expects 0.
    EXPECT_EQ(application->run(), -1);
}

TEST_F(ApplicationTest, NumbersPrintTheCWayAfterStartUnderAGermanLocale) {
    // Has to be set before make(), because the locale is read from the environment when the
    // application is created.
    const Scoped_env german("LC_ALL", "de_DE.UTF-8");
    make();  // the GUI application takes the user's locale
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    // Checks the precondition: without the German locale the text would be "1.5" from the start,
    // and the check after the call would prove nothing.
    ASSERT_STREQ(text, "1,5") << "the German locale is missing (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    app::qel::force_c_numeric_locale();
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // C and C++ keep separate global locales. Equal names show that both were changed, so streams
    // created later print numbers like printf does.
    EXPECT_EQ(std::locale().name(), std::setlocale(LC_ALL, nullptr));
}

// What the installed handler writes on standard error for one message.
std::string written_for(QtMsgType type, const char* file, int line, const char* function, const char* text) {
    Temp_dir dir;
    const auto path = dir.path() / "stderr";
    // Text still buffered belongs to the real standard error and must leave before descriptor 2 is
    // redirected.
    std::fflush(stderr);
    const int saved = dup(2);
    {
        std::FILE* sink = std::fopen(path.c_str(), "w");
        dup2(fileno(sink), 2);
        // Closes the stream's own descriptor; descriptor 2 is a duplicate and keeps the file open.
        std::fclose(sink);
    }
    // The logger passes on the given file, line and function as the message's context, so a test
    // can pretend that a message comes from any source file.
    QMessageLogger logger(file, line, function);
    if (type == QtWarningMsg) logger.warning("%s", text);
    else if (type == QtCriticalMsg) logger.critical("%s", text);
    else if (type == QtInfoMsg) logger.info("%s", text);
    else logger.debug("%s", text);
    // Flushed while descriptor 2 still points at the file; later the text would go to the real
    // standard error and be missing from the result.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(QtMessageHandler, WritesOneLinePerMessageAndDropsTheSceneGraphsDefaultLayer) {
    struct Case {
        QtMsgType type;
        const char* file;
        const char* function;
        const char* line;  // written
    };
    for (const auto& [type, file, function, line] : {
             // The cases cover a null file and function, which print as nothing, and the dropped
             // source file with either kind of slash. The ".orig" case shows that the file name
             // must end the path to be dropped: containing it is not enough.
             Case{QtWarningMsg, "qml/item.cpp", "paint", "Warning: t\u00e4st (qml/item.cpp:12, paint)\n"},
             Case{QtCriticalMsg, "a.cpp", "f", "Critical: t\u00e4st (a.cpp:12, f)\n"},
             Case{QtInfoMsg, nullptr, nullptr, "Info: t\u00e4st (:12, )\n"},
             Case{QtDebugMsg, "b.cpp", "g", "Debug: t\u00e4st (b.cpp:12, g)\n"},
             Case{QtWarningMsg, "/build/qtdeclarative/src/quick/scenegraph/qsgdefaultlayer.cpp", "grab", ""},
             Case{QtWarningMsg, "..\\src\\quick\\scenegraph\\qsgdefaultlayer.cpp", "grab", ""},
             Case{QtWarningMsg, "scenegraph/qsgdefaultlayer.cpp.orig", "grab", "Warning: t\u00e4st (scenegraph/qsgdefaultlayer.cpp.orig:12, grab)\n"},
         }) {
        EXPECT_EQ(written_for(type, file, 12, function, "t\u00e4st"), line) << (file ? file : "(none)");
    }
}

} // namespace
} // namespace tavin::test
