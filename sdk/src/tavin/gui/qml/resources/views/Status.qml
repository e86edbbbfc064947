// The notification log of the connected system, newest at the bottom.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import "qrc:/qf/stores"

Item {
    id: view

    property var remoteSystemStore: MainStore.remoteSystemStore
    readonly property var notifications: remoteSystemStore ? remoteSystemStore.notifications : null
    readonly property alias list: list
    readonly property bool empty: !notifications || notifications.count === 0

    property var onPopupMenu: function(button, point) {
        contextMenu.popup(view, point.x, point.y)
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: 6
        clip: true
        model: view.notifications
        onCountChanged: positionViewAtEnd()
        ScrollBar.vertical: ScrollBar {}
        delegate: RowLayout {
            width: ListView.view.width
            spacing: 6
            readonly property string severityName: model.severity !== undefined ? model.severity : ""
            readonly property var severity: Severity.of(severityName)
            Label {
                objectName: "severitySymbol"
                font.family: "Material Design Icons"
                font.pixelSize: 20
                text: parent.severity.symbol
                color: parent.severity.color !== undefined ? parent.severity.color : view.Material.accent
            }
            Label {
                text: model.message !== undefined ? model.message : ""
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
    }

    Label {
        objectName: "empty"
        anchors.centerIn: parent
        visible: view.empty
        text: qsTr("No notifications.")
        opacity: 0.8
    }

    Menu {
        id: contextMenu
        objectName: "statusMenu"
        MenuItem {
            objectName: "clear"
            text: qsTr("Clear notifications")
            enabled: !view.empty
            onTriggered: view.notifications.clear()
        }
    }
}
