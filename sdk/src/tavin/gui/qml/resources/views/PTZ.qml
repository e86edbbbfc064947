// The "PTZ control" window: buttons for the configured PTZ commands, the
// viewpoint and sensitivity commands, and the steering pad.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import "qrc:/qf/stores"
import "qrc:/qf/actions"
import "qrc:/controls"
import "qrc:/controls/scene"

Item {
    id: view

    property var remoteSystemStore: MainStore.remoteSystemStore
    readonly property string sink: remoteSystemStore ? remoteSystemStore.ptzCommandSink : "Head command"
    readonly property alias pad: pad
    readonly property alias menu: menu

    property var onPopupMenu: function(button, point) {
        menu.popup(view, point.x, point.y)
    }

    function send(command, sink) {
        if (command !== undefined && command !== null && command !== "")
            AppActions.ptzCommand(command, sink ? sink : view.sink)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            Column {
                spacing: 6
                padding: 6
                Flow {
                    width: view.width - pad.parent.width - 12
                    spacing: 4
                    Repeater {
                        model: view.remoteSystemStore && view.remoteSystemStore.ptzCommands
                               ? view.remoteSystemStore.ptzCommands : []
                        delegate: SymbolicButton {
                            symbol: modelData.symbol !== undefined ? modelData.symbol : ""
                            text: modelData.text !== undefined ? modelData.text : ""
                            symbolSize: 40
                            onPressed: view.send(modelData.command, modelData.sink)
                            onReleased: view.send(modelData.done, modelData.sink)
                            onCanceled: view.send(modelData.done, modelData.sink)
                        }
                    }
                }
                Row {
                    visible: !!view.remoteSystemStore && !!view.remoteSystemStore.ptzViewpointsCommands
                    spacing: 4
                    SymbolicButton {
                        symbol: "ChevronLeft"
                        text: qsTr("Previous viewpoint.")
                        onClicked: view.send("PREVIOUS_VIEWPOINT")
                    }
                    SymbolicButton {
                        symbol: "Restore"
                        text: qsTr("Restore the viewpoint position.")
                        onClicked: view.send("RESET")
                    }
                    SymbolicButton {
                        symbol: "ChevronRight"
                        text: qsTr("Next viewpoint.")
                        onClicked: view.send("NEXT_VIEWPOINT")
                    }
                    SymbolicButton {
                        symbol: "ContentSave"
                        text: qsTr("Store the viewpoint new position.")
                        onClicked: view.send("STORE")
                    }
                }
                Row {
                    visible: !!view.remoteSystemStore && !!view.remoteSystemStore.ptzSensitivityCommands
                    spacing: 4
                    Label { text: qsTr("Orientation"); anchors.verticalCenter: parent.verticalCenter }
                    SymbolicButton {
                        symbol: "Minus"
                        symbolSize: 20
                        text: qsTr("Decrease orientation speed sensitivity.")
                        onClicked: view.send("DEC_SPEED_ORIENTATION")
                    }
                    SymbolicButton {
                        symbol: "Plus"
                        symbolSize: 20
                        text: qsTr("Increase orientation speed sensitivity.")
                        onClicked: view.send("INC_SPEED_ORIENTATION")
                    }
                    Label { text: qsTr("Lens"); anchors.verticalCenter: parent.verticalCenter }
                    SymbolicButton {
                        symbol: "Minus"
                        symbolSize: 20
                        text: qsTr("Decrease zoom speed sensitivity.")
                        onClicked: view.send("DEC_SPEED_LENS")
                    }
                    SymbolicButton {
                        symbol: "Plus"
                        symbolSize: 20
                        text: qsTr("Increase zoom speed sensitivity.")
                        onClicked: view.send("INC_SPEED_LENS")
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
            Layout.preferredWidth: Math.min(view.height, view.width / 2)
            Rectangle {
                anchors.fill: parent
                opacity: 0.6
                color: "transparent"
                border.color: Material.foreground
                border.width: 1
                radius: 3
            }
            Label {
                x: 6
                y: 6
                text: qsTr("Pad control - %1 mode").arg(pad.absolute ? "absolute" : "relative")
            }
            PanTiltZoomCommandControl {
                id: pad
                anchors.fill: parent
                settings: ({sink: view.sink, wheelTimeout: 2000})
            }
        }
    }

    Menu {
        id: menu
        MenuItem {
            text: qsTr("Viewpoints")
            checkable: true
            checked: !!view.remoteSystemStore && !!view.remoteSystemStore.ptzViewpointsCommands
            onTriggered: view.remoteSystemStore.ptzViewpointsCommands = checked
        }
        MenuItem {
            text: qsTr("Sensitivity")
            checkable: true
            checked: !!view.remoteSystemStore && !!view.remoteSystemStore.ptzSensitivityCommands
            onTriggered: view.remoteSystemStore.ptzSensitivityCommands = checked
        }
    }
}
