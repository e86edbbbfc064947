// The engine's dispatcher seen from C++ and from QML: delivery inside the
// call, and actions dispatched by a listener queued behind the current one.

#include "tavin/gui/flux/app_dispatcher.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "qml_fixture.h"

namespace tavin::gui::flux {
namespace {

// Two engines are needed to tell one dispatcher per engine from one per process. A null engine
// gives null.
TEST(AppDispatcher, IsOnePerEngineAndReachableFromCpp) {
    test::Qml a, b;
    App_dispatcher* first = App_dispatcher::of(&a.engine);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(App_dispatcher::of(&a.engine), first);
    EXPECT_NE(App_dispatcher::of(&b.engine), first);
    EXPECT_EQ(App_dispatcher::of(nullptr), nullptr);

    // The QML name must resolve to the very object C++ gets, or actions sent on one side would
    // miss listeners on the other.
    auto object = a.make("QtObject { readonly property var dispatcher: AppDispatcher }");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->property("dispatcher").value<QObject*>(), first);
}

TEST(AppDispatcher, DirectReceiverRunsInsideDispatchWithUndefinedMessage) {
    test::Qml qml;
    App_dispatcher* dispatcher = App_dispatcher::of(&qml.engine);
    bool inside = false, received = false, undefined = false;
    QString type;
    QObject::connect(
        dispatcher, &App_dispatcher::dispatched, dispatcher,
        [&](const QString& t, const QJSValue& message) {
            // inside is true only while dispatch() runs, so a delivery put off until after the
            // call would leave received false.
            received = inside;
            type = t;
            undefined = message.isUndefined();
        },
        Qt::DirectConnection);
    inside = true;
    dispatcher->dispatch("startApp");
    inside = false;
    EXPECT_TRUE(received);
    EXPECT_EQ(type, "startApp");
    EXPECT_TRUE(undefined);
}

// Dispatching "b" from the first listener must not cut in before the second has seen "a". Nested
// delivery would log first:a, first:b, second:b and only later second:a. The queue is also drained
// before the outer dispatch returns, since the log is complete right after it.
TEST(AppDispatcher, ActionOfAHandlerReachesEveryListenerAfterTheCurrentOne) {
    test::Qml qml;
    App_dispatcher* dispatcher = App_dispatcher::of(&qml.engine);
    QStringList log;
    QObject::connect(dispatcher, &App_dispatcher::dispatched, [&](const QString& t, const QJSValue&) {
        log << "first:" + t;
        if (t == "a") dispatcher->dispatch("b");
    });
    QObject::connect(dispatcher, &App_dispatcher::dispatched, [&](const QString& t, const QJSValue&) {
        log << "second:" + t;
        if (t == "b") dispatcher->dispatch("c");
    });
    dispatcher->dispatch("a");
    EXPECT_EQ(log, QStringList({"first:a", "second:a", "first:b", "second:b", "first:c", "second:c"}));

    // A later top-level dispatch is delivered at once again.
    log.clear();
    // Checks that draining the queue leaves the dispatcher ready, not stuck in its queueing state.
    dispatcher->dispatch("d");
    EXPECT_EQ(log, QStringList({"first:d", "second:d"}));
}

} // namespace
} // namespace tavin::gui::flux
