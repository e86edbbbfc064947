#pragma once
// The class information of the namespace of the QML module "Tavin": its
// version and the organisation that makes it.

#include <QObject>

namespace tavin {
namespace gui {
namespace qml {
Q_NAMESPACE
Q_CLASSINFO("Version", "1.0.0")
Q_CLASSINFO("Organization", "Tavinworks")
} // namespace qml
} // namespace gui
} // namespace tavin
