// A store tree bound to the dispatcher: children in declaration order, a
// child store's subtree before the next sibling, the store's own signal
// last, and filters by type.

#include "tavin/gui/flux/store.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "qml_fixture.h"
#include "tavin/gui/flux/app_dispatcher.h"

namespace tavin::gui::flux {
namespace {

// For "go", filter1 runs first, then the inner store: its matching filter, then its own signal.
// filter2 follows, and the root comes last although its handler is written first. The "other"
// filter stays silent, and the Timer shows that a child that is neither Filter nor Store is
// tolerated.
TEST(Store, DeliversInDeclarationOrderDepthFirst) {
    test::Qml qml;
    auto root = qml.make(R"(Store {
        id: root
        property var log: []
        bindSource: AppDispatcher
        onDispatched: log.push("root:" + type)
        Filter { type: "go"; onDispatched: root.log.push("filter1:" + message.n) }
        Store {
            onDispatched: root.log.push("child:" + type)
            Filter { type: "go"; onDispatched: root.log.push("grandchild") }
            Filter { type: "other"; onDispatched: root.log.push("wrong type") }
        }
        Filter { type: "go"; onDispatched: root.log.push("filter2") }
        Timer {}
    })");
    ASSERT_NE(root, nullptr);
    // Created by the engine that runs the handlers; message.n then yields "filter1:7".
    QJSValue message = qml.engine.newObject();
    message.setProperty("n", 7);
    App_dispatcher::of(&qml.engine)->dispatch("go", message);
    EXPECT_EQ(root->property("log").toStringList(),
              QStringList({"filter1:7", "grandchild", "child:go", "filter2", "root:go"}));
}

// upstream listens to the dispatcher and downstream to upstream, so "x" has to pass through one
// store to reach the filter.
TEST(Store, BindsToAStoreAndRefusesOtherSources) {
    test::Qml qml;
    auto object = qml.make(R"(QtObject {
        property var log: []
        property Store upstream: Store { bindSource: AppDispatcher }
        property Store downstream: Store {
            bindSource: upstream
            Filter { type: "x"; onDispatched: log.push("downstream") }
        }
        property Store stray: Store { bindSource: Qt.createQmlObject("import QtQml 2.12; QtObject {}", stray) }
    })");
    // A refused source is no load error: the object is still created, and the refusal shows only
    // as a null bind_source.
    ASSERT_NE(object, nullptr);
    App_dispatcher::of(&qml.engine)->dispatch("x");
    EXPECT_EQ(object->property("log").toStringList(), QStringList({"downstream"}));
    auto* stray = object->property("stray").value<Store*>();
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->bind_source(), nullptr);
}

} // namespace
} // namespace tavin::gui::flux
