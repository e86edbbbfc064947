#pragma once
// tavin::gui::qml::Plugin: registers the QML module "Tavin" 1.0. The
// application makes one, calls registerTypes("Tavin") once before its QML
// engine exists and drops it; it is never loaded as a Qt plug-in.
//
// Types: "FileIO", "Window_uitl" and "UrlParser" under the given URI,
// "Base_type" always under "Tavin"; then the pointer type of
// tavin::gui::pb::Discovered_system_wrapper, also known as
// "tavin::gui::qml::Discovered_system_wrapper*".

#include <QQmlExtensionPlugin>

#include "tavin/gui/qml/namespace_info.h"

namespace tavin::gui::qml {

class Plugin : public QQmlExtensionPlugin {
    Q_OBJECT
public:
    using QQmlExtensionPlugin::QQmlExtensionPlugin;

    void registerTypes(const char* uri) override;
};

} // namespace tavin::gui::qml
