#pragma once
// tavin::prj::qt::QProjectionQmlPlugin: registers the QML module
// "org.tavin.prj" 1.0: the value meta-types with their dotted second names
// and comparators, the enum holders, the list model type, the node types
// and the singleton "TvsProjection". The application makes one, calls
// registerTypes once on the GUI thread before its QML engine exists and
// drops it; initializeEngine is QQmlExtensionPlugin's and does nothing.
//
// This file's meta-object code carries the plug-in exports
// qt_plugin_instance and qt_plugin_query_metadata: it is compiled into the
// executable (not the SDK library), which exports them. Nothing calls them.

#include <QQmlExtensionPlugin>

#include "tavin/prj/qt/namespace_info.h"

namespace tavin::prj::qt {

class QProjectionQmlPlugin : public QQmlExtensionPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)
public:
    using QQmlExtensionPlugin::QQmlExtensionPlugin;

    // Registers under "org.tavin.prj" 1.0 whatever `uri` says.
    void registerTypes(const char* uri) override;
};

} // namespace tavin::prj::qt
