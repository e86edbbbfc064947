/*
 * Makes the flux classes available to QML under one module name and version.
 */
#include "tavin/gui/flux/quick_flux.h"

#include <QtQml>

#include "tavin/gui/flux/action_creator.h"
#include "tavin/gui/flux/app_dispatcher.h"
#include "tavin/gui/flux/filter.h"
#include "tavin/gui/flux/key_table.h"
#include "tavin/gui/flux/store.h"

namespace tavin::gui::flux {

void register_quick_flux_types() {
    // App_dispatcher::of() looks the singleton up by this same module, version and type name, so a
    // change here must be made there too, or actions find no dispatcher.
    constexpr const char* uri = "QuickFlux";
    // The engine owns what a singleton factory returns.
    qmlRegisterSingletonType<App_dispatcher>(uri, 1, 1, "AppDispatcher",
                                             [](QQmlEngine*, QJSEngine*) -> QObject* { return new App_dispatcher; });
    qmlRegisterType<Key_table>(uri, 1, 1, "KeyTable");
    qmlRegisterType<Action_creator>(uri, 1, 1, "ActionCreator");
    qmlRegisterType<Store>(uri, 1, 1, "Store");
    qmlRegisterType<Filter>(uri, 1, 1, "Filter");
}

} // namespace tavin::gui::flux
