#pragma once
// An engine that knows the program's QML modules as the program registers
// them ("Tavin" with the report store's types, and "QuickFlux"), and
// objects made in it from QML text.

#include <memory>

#include <QByteArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <gtest/gtest.h>

#include "report_types.h"
#include "data_qml_types.h"
#include "tavin/gui/flux/quick_flux.h"
#include "tavin/gui/qml/plugin.h"

namespace tavin::test {

struct Program_qml {
    Program_qml() {
        static const bool registered = [] {
            gui::qml::Plugin().registerTypes("Tavin");
            ::tavin::app::qel::register_data_qml_types();
            gui::flux::register_quick_flux_types();
            app::qel::register_report_types();
            return true;
        }();
        (void)registered;
    }

    // Null, and a failed expectation, when the text does not load.
    std::unique_ptr<QObject> make(const QByteArray& text) {
        QQmlComponent component(&engine);
        component.setData(text, QUrl("qrc:/program_qml_test.qml"));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_NE(object, nullptr) << component.errorString().toStdString();
        return object;
    }

    QQmlEngine engine;
};

} // namespace tavin::test
