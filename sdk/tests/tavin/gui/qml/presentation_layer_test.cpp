// The presentation facade as QML uses it, in process, against the real
// presentation layer of a local system: a second-generation server whose
// pipeline joins input pipe "input" to output pipe "output" and "input2" to
// "output2", the application connected to it as a client. Calls go through
// a QML engine's JavaScript, so results are what QML sees.

#include "tavin/gui/qml/presentation_layer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/local_system.h"
#include "support/log_capture.h"
#include "tavin/gui/qml/app_context.h"
#include "tavin/gui/qml/base_type_forwarding_source.h"
#include "tavin/gui/qml/base_type_source.h"
#include "tavin/gui/qml/base_type_wrapper.h"
#include "tavin/gui/qml/plugin.h"
#include "tavin/lyr/prs/transducer.h"

namespace tavin::gui::qml {
namespace {

using namespace std::chrono_literals;
namespace pbc = ::tavin::pb::controlmessages::v1;
using Severity = log::Severity;

// Runs the GUI thread's events until the condition holds or the time is up.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    // Waiting has to process events, because a plain sleep on this thread would hold up whatever
    // is queued to it, including the notifications the cases count.
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

// The severity must match exactly, so a record with the same text at another level is not counted.
int count_records(const test::Log_capture& log, Severity severity, const std::string& part) {
    int n = 0;
    for (const auto& record : log.records())
        if (record.severity == severity && record.text.find(part) != std::string::npos) ++n;
    return n;
}

// The local system is shared by the whole suite, while the engine, the context and the JavaScript
// counters are new for each case. A case usually connects the facade, attaches listeners with
// listen(), sends to an input pipe and waits in counted() for the message to come out of the
// joined output pipe.
class PresentationFacadeTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Plugin().registerTypes("Tavin");
        // The test extension's pass-through transformer stands for the
        // transformers a program's extensions bring.
        system_ = new test::Local_system({{"input", "output"}, {"input2", "output2"}}, "guid-qml");
    }
    static void TearDownTestSuite() {
        // A failed stop is reported but does not keep the system from being deleted.
        EXPECT_TRUE(system_->stop());
        delete system_;
        system_ = nullptr;
    }

    PresentationFacadeTest() {
        facade()->set_delivery_context(&engine);
        engine.globalObject().setProperty("presentation", engine.newQObject(facade()));
        // listen() returns its source, so it can wrap the call that creates it and still leave the
        // source as the result of the script. It starts the name's count at 0 and records the ids
        // in order of arrival, which lets a case check which messages came and not just how many.
        js("var counts = {}; var ids = {};"
           "function listen(name, source) {"
           "  counts[name] = 0; ids[name] = [];"
           "  source.notify.connect(function(m) { counts[name]++; ids[name].push(m.get('SourceId')); });"
           "  return source; }");
    }

    // A fatal failure here skips the body of the case, which would otherwise wait for messages
    // that cannot come.
    void SetUp() override { ASSERT_TRUE(system_->ready()) << "no output catalogue from the local system"; }

    Presentation_layer* facade() { return context.presentation(); }
    // Left to the cases instead of SetUp(), since some of them examine the facade without a
    // transducer.
    void connect_facade() { context.set_presentation(system_->transducer()); }

    // An exception in the script fails the case but its value is still returned. Refused calls
    // therefore have to report through their result and must not throw.
    QJSValue js(const QString& code) {
        const auto value = engine.evaluate(code);
        EXPECT_FALSE(value.isError()) << code.toStdString() << ": " << value.toString().toStdString();
        return value;
    }
    // A name that was not given to listen() reads as undefined, which converts to 0.
    int count(const char* name) { return js(QStringLiteral("counts['%1']").arg(name)).toInt(); }
    // True from n messages on, so more may have arrived; cases that need the exact sequence
    // compare ids as well.
    bool counted(const char* name, int n) { return spin_until([&] { return count(name) >= n; }); }

    static test::Local_system* system_;
    QQmlEngine engine;
    App_context context;  // goes before the engine
};

test::Local_system* PresentationFacadeTest::system_ = nullptr;

TEST_F(PresentationFacadeTest, WithoutTransducerNothingIsMade) {
    test::Log_capture log;
    const auto created = js("presentation.create_source('?sink=output', {})");
    // The type is checked first because undefined would also convert to false. Here create_source
    // gives a real false, whereas a rejected query gives undefined.
    EXPECT_TRUE(created.isBool());
    EXPECT_FALSE(created.toBool());
    EXPECT_TRUE(js("presentation.connect_source_to_sink('?sink=output', 'input')").isUndefined());
    EXPECT_TRUE(js("presentation.send_to_sink({SourceId: 'x'}, 'input')").strictlyEquals(QJSValue(false)));
    EXPECT_EQ(count_records(log, Severity::Warning, "Presentation_layer"), 0);
}

TEST_F(PresentationFacadeTest, BadQueriesAndConfigurationsGiveUndefinedAndOneWarning) {
    connect_facade();
    // The last column counts the facade's own warnings, which must quote the query as it was
    // passed. The first row thus expects exactly one record containing "Presentation_layer: Source
    // '?sink=output&bogus=1'".
    const struct {
        const char* call;
        const char* query;
        int warnings;
    } cases[] = {
        {"presentation.create_source('?sink=output&bogus=1', {})", "?sink=output&bogus=1", 1},
        {"presentation.create_source('other://x?sink=output', {})", "other://x?sink=output", 1},
        {"presentation.create_source('?sink=output&name=n1', 42)", "?sink=output&name=n1", 1},
        {"presentation.create_source('?sink=output&name=n2', 'text')", "?sink=output&name=n2", 1},
        {"presentation.create_source('?sink=output&name=n3', null)", "?sink=output&name=n3", 1},
        {"presentation.create_source('?sink=output&name=n4', undefined)", "?sink=output&name=n4", 1},
        {"presentation.connect_source_to_sink('?sink=output&bogus=2', 'input')", "?sink=output&bogus=2", 1},
        // Refused by the presentation layer, which says why.
        {"presentation.create_source('?sink=nothing', {})", "?sink=nothing", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // A capture for each row keeps the warnings of earlier rows out of the count.
        test::Log_capture log;
        EXPECT_TRUE(js(c.call).isUndefined());
        EXPECT_EQ(count_records(log, Severity::Warning, std::string("Presentation_layer: Source '") + c.query + "'"),
                  c.warnings);
    }
}

TEST_F(PresentationFacadeTest, MessagesReachNotifyOnTheGuiThread) {
    connect_facade();
    auto* source = qobject_cast<Base_type_source*>(
        js("listen('out', presentation.create_source('?sink=output&name=out', {}))").toQObject());
    ASSERT_NE(source, nullptr);
    // The configuration passed was empty, so this "0" was filled in by the facade. The number 3
    // given below reads back as the text "3".
    EXPECT_EQ(source->get_configuration().get<std::string>("transport"), "0");
    EXPECT_NE(qobject_cast<lyr::Source*>(source), nullptr);
    EXPECT_EQ(source->parent(), facade());
    // A transport the caller sets is kept.
    auto* other = qobject_cast<Base_type_source*>(js("presentation.create_source('?sink=output', {transport: 3, x: 'y'})").toQObject());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->get_configuration().get<std::string>("transport"), "3");
    EXPECT_EQ(other->get_configuration().get<std::string>("x"), "y");

    std::vector<QThread*> threads;
    // Connected without a receiver object, so the lambda runs directly in whichever thread emits
    // notify. With a receiver, Qt could queue the call to the receiver's thread and the recorded
    // thread would prove nothing.
    QObject::connect(source, &Base_type_source::notify, [&](const QVariant&) {
        threads.push_back(QThread::currentThread());
    });
    EXPECT_TRUE(js("presentation.send_to_sink({SourceId: 'json-1', Sensors: [{Name: 't', IntValue: [1, 2]}]}, "
                   "'input')")
                    .toBool());
    ASSERT_TRUE(counted("out", 1));
    EXPECT_EQ(js("ids['out'][0]").toString(), "json-1");
    // The loop below would pass on an empty list.
    ASSERT_FALSE(threads.empty());
    for (auto* thread : threads) EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST_F(PresentationFacadeTest, SendToSinkTakesBaseTypesAndJsonOnly) {
    connect_facade();
    js("listen('out', presentation.create_source('?sink=output', {}))");
    // The parent keeps the JavaScript garbage collector from deleting the wrapper, which the case
    // goes on using from C++.
    auto* base = new Base_type_wrapper(&context);
    base->set("SourceId", QStringLiteral("base-1"));
    engine.globalObject().setProperty("base", engine.newQObject(base));
    EXPECT_TRUE(js("presentation.send_to_sink(base, 'input')").strictlyEquals(QJSValue(true)));
    // A successful send takes the message out of the wrapper, so sending the same wrapper again is
    // refused until create() is called further down.
    EXPECT_FALSE(base->hasMessage());
    EXPECT_TRUE(js("presentation.send_to_sink(base, 'input')").strictlyEquals(QJSValue(false)));
    ASSERT_TRUE(counted("out", 1));
    EXPECT_EQ(js("ids['out'][0]").toString(), "base-1");

    // In order: an object where a string belongs, an unknown field, a number, JSON as text instead
    // of an object, a QObject that is no base type, and a valid message for an unknown sink.
    const char* refused[] = {
        "presentation.send_to_sink({SourceId: {nested: 1}}, 'input')",
        "presentation.send_to_sink({NoSuchField: 1}, 'input')",
        "presentation.send_to_sink(42, 'input')",
        "presentation.send_to_sink('{\"SourceId\": \"s\"}', 'input')",
        "presentation.send_to_sink(presentation, 'input')",
        "presentation.send_to_sink({SourceId: 'x'}, 'nosuch')",
    };
    for (const char* call : refused) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(js(call).strictlyEquals(QJSValue(false)));
    }
    // A message sent after the refused ones arrives next: none of them got
    // through.
    base->create();
    base->set("SourceId", QStringLiteral("base-2"));
    EXPECT_TRUE(js("presentation.send_to_sink(base, 'input')").toBool());
    ASSERT_TRUE(counted("out", 2));
    // The joined ids show order and completeness at once: a refused message that had slipped
    // through would stand between the two.
    EXPECT_EQ(js("ids['out'].join(',')").toString(), "base-1,base-2");
}

TEST_F(PresentationFacadeTest, UnknownSinkIsAskedAgainNextTime) {
    connect_facade();
    test::Log_capture log;
    EXPECT_TRUE(js("presentation.connect_source_to_sink('?sink=output', 'nosuch')").isUndefined());
    EXPECT_TRUE(js("presentation.connect_source_to_sink('?sink=output', 'nosuch')").isUndefined());
    // Summed over four severities, so the case does not depend on the level used. Two calls must
    // give two records; a remembered failure would leave it at one.
    EXPECT_EQ(count_records(log, Severity::Warning, "Sink cannot be created because appropriate entry 'nosuch'") +
                  count_records(log, Severity::Error, "Sink cannot be created because appropriate entry 'nosuch'") +
                  count_records(log, Severity::Info, "Sink cannot be created because appropriate entry 'nosuch'") +
                  count_records(log, Severity::Debug, "Sink cannot be created because appropriate entry 'nosuch'"),
              2);
    // A known one is made once and kept.
    EXPECT_EQ(facade()->get_or_create_sink("input"), facade()->get_or_create_sink("input"));
    // Two null results would also have compared equal above.
    EXPECT_NE(facade()->get_or_create_sink("input"), nullptr);
}

TEST_F(PresentationFacadeTest, UnregisteredSourcesFallSilentAndStayValid) {
    connect_facade();
    // QPointer becomes null when its object is destroyed, so the check near the end shows that
    // unregistering did not delete the source. The JavaScript variable keeps the source reachable
    // for the last line.
    QPointer<QObject> first = js("var first = listen('first', presentation.create_source('?sink=output', {})); first")
                                  .toQObject();
    ASSERT_TRUE(first);
    js("presentation.unregister_sources()");
    js("listen('second', presentation.create_source('?sink=output', {}))");
    EXPECT_TRUE(js("presentation.send_to_sink({SourceId: 'after'}, 'input')").toBool());
    // The second source listens to the same sink, so its message proves that delivery works and
    // gives meaning to the first one's count of 0.
    ASSERT_TRUE(counted("second", 1));
    EXPECT_EQ(count("first"), 0);
    EXPECT_TRUE(first);
    EXPECT_EQ(js("typeof first.notify.connect").toString(), "function");
}

TEST_F(PresentationFacadeTest, ForwardingFollowsEnabled) {
    connect_facade();
    // A message sent to "input" comes out at "output", where "out" sees it. The loop made below
    // takes it from there to "input2", and it reaches "out2" through "output2".
    js("listen('out', presentation.create_source('?sink=output', {}));"
       "listen('out2', presentation.create_source('?sink=output2', {}));");
    auto* forwarding = qobject_cast<Base_type_forwarding_source*>(
        js("var loop = presentation.connect_source_to_sink('?sink=output&name=loop', 'input2'); loop").toQObject());
    ASSERT_NE(forwarding, nullptr);
    EXPECT_TRUE(forwarding->enabled());
    EXPECT_EQ(forwarding->get_configuration().get<std::string>("transport"), "0");

    EXPECT_TRUE(js("presentation.send_to_sink({SourceId: 'one'}, 'input')").toBool());
    ASSERT_TRUE(counted("out2", 1));
    EXPECT_EQ(js("ids['out2'][0]").toString(), "one");

    QSignalSpy changed(forwarding, &Base_type_forwarding_source::enabledChanged);
    // The second assignment changes nothing and must not emit, hence one signal for two
    // assignments.
    js("loop.enabled = false; loop.enabled = false;");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(js("presentation.send_to_sink({SourceId: 'two'}, 'input')").toBool());
    // Once "out" has both messages, 'two' is known to have passed "output", where the disabled
    // loop could have picked it up.
    ASSERT_TRUE(counted("out", 2));
    // Each presentation delivers on its own: give the loop's as long again
    // as the other needed at most, and no more.
    EXPECT_FALSE(spin_until([&] { return count("out2") > 1; }, 500ms));
    js("loop.enabled = true");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(js("presentation.send_to_sink({SourceId: 'three'}, 'input')").toBool());
    // Waits for the id and not for a count, since a late 'two' would also raise the count. Its
    // absence afterwards shows that messages from the disabled time are dropped, not kept for
    // later.
    ASSERT_TRUE(spin_until([&] { return js("ids['out2'].indexOf('three') >= 0").toBool(); }));
    EXPECT_EQ(js("ids['out2'].indexOf('two')").toInt(), -1);
}

// Runs without connect_facade(): both objects must exist before there is a transducer, and the
// facade must be the same object whether reached from JavaScript or through Qt's property system.
TEST_F(PresentationFacadeTest, ContextPropertiesAreSetFromTheStart) {
    engine.globalObject().setProperty("tavin", engine.newQObject(&context));
    EXPECT_TRUE(js("tavin.presentation === presentation").toBool());
    EXPECT_TRUE(js("tavin.video !== null && tavin.video.setup === null").toBool());
    EXPECT_EQ(context.property("presentation").value<QObject*>(), facade());
    EXPECT_EQ(context.property("video").value<QObject*>(), context.video());
}

} // namespace
} // namespace tavin::gui::qml
