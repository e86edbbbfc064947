// The module "Tavin" as a QML plug-in, for qmltestrunner: it registers the
// SDK's types exactly as the program does before its engine exists.

#include <QQmlExtensionPlugin>

#include "tavin/gui/qml/plugin.h"

class Tavin_test_module : public QQmlExtensionPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)
public:
    void registerTypes(const char* uri) override { tavin::gui::qml::Plugin().registerTypes(uri); }
};

#include "tavin_module.moc"
