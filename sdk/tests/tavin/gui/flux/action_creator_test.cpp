// Signals of an ActionCreator become actions named after them, with one
// message property per parameter; a KeyTable's strings name themselves.

#include "tavin/gui/flux/action_creator.h"

#include <QJSValue>
#include <gtest/gtest.h>

#include "qml_fixture.h"
#include "tavin/gui/flux/app_dispatcher.h"

namespace tavin::gui::flux {
namespace {

// Keeps type and message of each dispatch at the same index of two lists. The connection captures
// this and has no context object to end it, so a log must stay at its address and nothing may be
// dispatched once it is destroyed.
struct Dispatch_log {
    explicit Dispatch_log(App_dispatcher* dispatcher) {
        QObject::connect(dispatcher, &App_dispatcher::dispatched, [this](const QString& t, const QJSValue& m) {
            types << t;
            messages << m;
        });
    }
    QStringList types;
    QList<QJSValue> messages;
};

TEST(ActionCreator, EachSignalDispatchesItsNameWithItsParameters) {
    test::Qml qml;
    Dispatch_log log(App_dispatcher::of(&qml.engine));
    // Assigning notAnAction, and handled inside onFoo, emits their change signals too. Those must
    // not become actions, which is why exactly three types are expected below.
    auto creator = qml.make(R"(ActionCreator {
        property int notAnAction: 1
        property int handled: 0
        signal foo(string a, var b)
        signal bare()
        signal typed(bool enabled, int index, real fov, date when)
        onFoo: handled += 1
        function run() {
            foo("x", {n: 2}); bare(); typed(false, 3, 1.5, new Date(0)); notAnAction = 2
        }
    })");
    ASSERT_NE(creator, nullptr);
    QMetaObject::invokeMethod(creator.get(), "run");

    // Fatal on mismatch, because the lines below index messages 0 to 2.
    ASSERT_EQ(log.types, QStringList({"foo", "bare", "typed"}));
    EXPECT_EQ(log.messages[0].property("a").toString(), "x");
    EXPECT_EQ(log.messages[0].property("b").property("n").toInt(), 2);
    // A signal without parameters still sends an object, only one without properties.
    EXPECT_TRUE(log.messages[1].isObject());
    EXPECT_TRUE(log.messages[1].property("a").isUndefined());
    const QJSValue typed = log.messages[2];
    // A missing property would also convert to false, so the type is checked before the value.
    EXPECT_TRUE(typed.property("enabled").isBool());
    EXPECT_FALSE(typed.property("enabled").toBool());
    EXPECT_EQ(typed.property("index").toInt(), 3);
    EXPECT_DOUBLE_EQ(typed.property("fov").toNumber(), 1.5);
    EXPECT_TRUE(typed.property("when").isDate());
    // QML's own handlers still see the signal.
    EXPECT_EQ(creator->property("handled").toInt(), 1);
}

// Only an empty string is replaced by its property name: startApp becomes "startApp", while preset
// keeps its text and the int stays 4.
TEST(KeyTable, EmptyStringsTakeTheirNames) {
    test::Qml qml;
    auto table = qml.make(R"(KeyTable {
        property string startApp
        property string preset: "kept"
        property int number: 4
    })");
    ASSERT_NE(table, nullptr);
    const struct {
        const char* name;
        QVariant value;
    } cases[] = {{"startApp", "startApp"}, {"preset", "kept"}, {"number", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table->property(c.name), c.value);
    }
}

} // namespace
} // namespace tavin::gui::flux
