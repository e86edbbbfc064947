#include "projection_module.h"

namespace tavin::app::qel {

// The projection module's plug-in object registers here:
//   tavin::prj::qt::QProjectionQmlPlugin().registerTypes("org.tavin.prj");
void register_projection_types() {}

// And prepares the engine here:
//   tavin::prj::qt::QProjectionQmlPlugin().initializeEngine(&engine, "org.tavin.prj");
void initialize_projection_engine(QQmlEngine&) {}

} // namespace tavin::app::qel
