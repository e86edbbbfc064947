// A scene of the setup graph.
import QtQuick 2.12
import QtQuick.Controls.Material 2.12

SetupNode {
    width: 180
    height: 70
    kindColor: Material.color(Material.Yellow)
}
