#pragma once
// The namespace of the QML module "org.tavin.prj": it carries the module's
// version as class information.

#include <QObject>

namespace tavin {
namespace prj {
namespace qt {
Q_NAMESPACE
Q_CLASSINFO("Version", "1.0.0")
} // namespace qt
} // namespace prj
} // namespace tavin
