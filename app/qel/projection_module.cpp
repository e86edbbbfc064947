#include "projection_module.h"

#include "tavin/prj/qt/q_projection_qml_plugin.h"

namespace tavin::app::qel {

// Plug-in objects made for the one call, as the module expects.
void register_projection_types() { tavin::prj::qt::QProjectionQmlPlugin().registerTypes("org.tavin.prj"); }

void initialize_projection_engine(QQmlEngine& engine)
{
    tavin::prj::qt::QProjectionQmlPlugin().initializeEngine(&engine, "org.tavin.prj");
}

} // namespace tavin::app::qel
