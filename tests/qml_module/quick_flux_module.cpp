// The module "QuickFlux" as a QML plug-in, for qmltestrunner: the program's
// own kit, registered as the program registers it.

#include <QQmlExtensionPlugin>

#include "tavin/gui/flux/quick_flux.h"

class Quick_flux_test_module : public QQmlExtensionPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)
public:
    void registerTypes(const char*) override { tavin::gui::flux::register_quick_flux_types(); }
};

#include "quick_flux_module.moc"
