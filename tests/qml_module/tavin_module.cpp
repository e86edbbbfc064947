// The module "Tavin" as a QML plug-in, for qmltestrunner: it registers the
// SDK's types exactly as the program does before its engine exists, and
// gives each engine the icon font and the icon image provider as the
// program does.

#include <QFontDatabase>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>

#include "report_types.h"
#include "data_qml_types.h"
#include "tavin/gui/qml/plugin.h"
#include "tavin/gui/util/font_icon_provider.h"

class Tavin_test_module : public QQmlExtensionPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)
public:
    void registerTypes(const char* uri) override {
        tavin::gui::qml::Plugin().registerTypes(uri);
        tavin::app::qel::register_report_types();
        tavin::app::qel::register_data_qml_types(uri);
    }
    void initializeEngine(QQmlEngine* engine, const char*) override {
        QFontDatabase::addApplicationFont(":/assets/fonts/materialdesignicons-webfont.ttf");
        engine->addImageProvider("icon_provider", new tavin::gui::util::Font_icon_provider);
    }
};

#include "tavin_module.moc"
