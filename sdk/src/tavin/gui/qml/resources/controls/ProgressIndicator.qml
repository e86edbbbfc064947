// A level bar with its label at the top left and the percentage at the top
// right: green below 0.7, yellow below 0.9, red from 0.9 on.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2

Item {
    id: control

    property real value: 0.5
    property string text: ""
    readonly property color color: value < 0.7 ? Material.color(Material.Green)
                                               : value < 0.9 ? Material.color(Material.Yellow)
                                                             : Material.color(Material.Red)

    implicitWidth: 200
    implicitHeight: bar.y + bar.implicitHeight

    Label {
        id: label
        anchors.left: parent.left
        text: control.text
        font.pixelSize: 11
    }
    Label {
        id: percentage
        objectName: "percentage"
        anchors.right: parent.right
        text: Number(control.value * 100).toLocaleString(Qt.locale(), "f", 0) + "%"
        font.pixelSize: 11
    }
    ProgressBar {
        id: bar
        y: Math.max(label.height, percentage.height) + 3
        width: parent.width
        value: control.value
        Material.accent: control.color
        Behavior on value { NumberAnimation { duration: 300 } }
        Behavior on Material.accent { ColorAnimation { duration: 300 } }
    }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && text.length > 0
    ToolTip.delay: 500
    ToolTip.text: text
}
