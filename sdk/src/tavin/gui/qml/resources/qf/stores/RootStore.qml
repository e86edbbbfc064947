// Declares the child stores and the registry of the settings the operator
// may edit. Each child store joins here, with its registry entries, as it
// is built.
import QtQuick 2.12
import QuickFlux 1.1
import Tavin 1.0

Store {
    id: root

    readonly property SettingsRegistry settings: SettingsRegistry {}
}
