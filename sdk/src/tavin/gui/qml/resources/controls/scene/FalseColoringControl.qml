// Edits a camera's false-colour settings from a menu over its scene; the
// shader follows at once and the settings are kept.
import QtQuick 2.12
import QtQuick.Controls 2.5
import "qrc:/qf/stores"
import "qrc:/controls"

Item {
    id: control

    property var settings: ({})
    property var videoSource: null
    property var remoteSystemStore: MainStore.remoteSystemStore

    readonly property string camera: settings && settings.camera ? String(settings.camera) : ""
    readonly property alias menu: menu
    // The shader's live settings; a name stands for the camera whose
    // settings it shares.
    readonly property var coloring: {
        var all = remoteSystemStore ? remoteSystemStore.falseColoringSettings : null
        var value = all && camera ? all[camera] : undefined
        if (typeof value === "string" && all)
            value = all[value]
        return value && typeof value === "object" ? value : local
    }
    readonly property QtObject local: QtObject {
        property bool useFalseColoring: false
        property bool blackHot: false
        property var irRange: [0, 1]
    }

    property var onPopupMenu: function(button, point) {
        menu.popup(control, point.x, point.y)
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: menu.popup(control, mouse.x, mouse.y)
        onPressAndHold: if (mouse.source === Qt.MouseEventSynthesizedByQt) menu.popup(control, mouse.x, mouse.y)
    }

    Menu {
        id: menu
        MenuItem {
            objectName: "falseColoring"
            text: qsTr("False coloring")
            checkable: true
            checked: !!control.coloring.useFalseColoring
            onTriggered: control.coloring.useFalseColoring = checked
        }
        MenuItem {
            objectName: "blackHot"
            text: qsTr("Black is hot")
            checkable: true
            enabled: !!control.coloring.useFalseColoring
            checked: !!control.coloring.blackHot
            onTriggered: control.coloring.blackHot = checked
        }
        FormControlFactory {
            id: range
            width: parent ? parent.width : 200
            enabled: !!control.coloring.useFalseColoring
            model: ({type: "range", name: qsTr("Range"), minValue: 0, maxValue: 1,
                     defaultValue: control.coloring.irRange})
            onTriggered: control.coloring.irRange = value
        }
    }
}
