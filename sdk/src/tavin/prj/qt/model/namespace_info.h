#pragma once
// The namespace of the QML projection objects, given a meta-object of its
// own like its sub-namespaces that carry the value types and enums.

#include <QObject>

namespace tavin {
namespace prj {
namespace qt {
namespace model {
Q_NAMESPACE
} // namespace model
} // namespace qt
} // namespace prj
} // namespace tavin
