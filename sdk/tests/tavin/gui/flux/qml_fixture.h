#pragma once
// An engine with the kit registered, and QML objects made from text in it.

#include <memory>

#include <QByteArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <gtest/gtest.h>

#include "tavin/gui/flux/quick_flux.h"

namespace tavin::gui::flux::test {

struct Qml {
    Qml() {
        static const bool registered = [] {
            register_quick_flux_types();
            return true;
        }();
        (void)registered;
    }

    // Made from "import QuickFlux 1.1\n" + body; fails the test and returns
    // null when the text does not load.
    std::unique_ptr<QObject> make(const QByteArray& body) {
        QQmlComponent component(&engine);
        component.setData("import QtQml 2.12\nimport QuickFlux 1.1\n" + body, QUrl("qrc:/flux_test.qml"));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_NE(object, nullptr) << component.errorString().toStdString();
        return object;
    }

    QQmlEngine engine;
};

} // namespace tavin::gui::flux::test
