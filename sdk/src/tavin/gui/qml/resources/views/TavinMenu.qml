// The main menu: commands and windows on the left, the playback timeline
// on the right, and a status row with the latest notification, the
// resource bars, the pipeline and the connection.
import QtQuick 2.12
import QtQuick.Controls 2.13
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import QtQml 2.12
import QuickFlux 1.1
import "qrc:/qf/stores"
import "qrc:/qf/actions"
import "qrc:/controls/MaterialSymbolic.js" as Symbols

Item {
    id: view

    property var configStore: MainStore.configStore
    property var remoteSystemStore: MainStore.remoteSystemStore

    readonly property var connectionSymbols: ({
        "DISCONNECTED": Symbols.LanDisconnect,
        "CONNECTING": Symbols.LanPending,
        "CONNECTED": Symbols.LanConnect
    })
    readonly property string connectionState: remoteSystemStore ? remoteSystemStore.connectionState : ""
    readonly property alias notificationSymbol: notificationSymbol
    readonly property alias notificationText: notificationText
    readonly property alias connectionLabel: connectionLabel
    readonly property alias pipelineLabel: pipelineLabel
    readonly property alias contextMenu: contextMenu

    property var onPopupMenu: function(button, point) {
        contextMenu.popup(view, point.x, point.y)
    }

    function showNotification(item) {
        var severity = Severity.of(item.severity)
        notificationSymbol.text = severity.symbol
        notificationSymbol.color = severity.color !== undefined ? severity.color : Material.accent
        notificationText.text = item.message !== undefined ? item.message : ""
        notificationSymbol.visible = true
        notificationText.visible = true
    }

    Store {
        bindSource: AppDispatcher
        Filter {
            type: ActionTypes.notification
            onDispatched: view.showNotification(message.item)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SplitView {
            orientation: Qt.Horizontal
            Layout.fillWidth: true
            Layout.fillHeight: true

            System {
                SplitView.preferredWidth: 450 + 12
                configStore: view.configStore
                remoteSystemStore: view.remoteSystemStore
                leftMargin: 6
                topMargin: 6
                rightMargin: 6
                bottomMargin: 6
            }
            PlaybackLive {
                SplitView.minimumWidth: view.width / 3
                SplitView.fillWidth: true
                configStore: view.configStore
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 6
            spacing: 6

            Label {
                id: notificationSymbol
                visible: false
                font.family: "Material Design Icons"
                font.pixelSize: 20
            }
            Label {
                id: notificationText
                visible: false
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Item { Layout.fillWidth: !notificationText.visible }
            SystemStatus {
                remoteSystemStore: view.remoteSystemStore
                Layout.rightMargin: 12
                Layout.preferredWidth: implicitWidth
            }
            Label {
                id: pipelineLabel
                text: view.remoteSystemStore ? view.remoteSystemStore.pipelineState : ""
                visible: !!view.remoteSystemStore && view.remoteSystemStore.pipelineState !== "RUNNING"
            }
            Label {
                id: connectionLabel
                font.family: "Material Design Icons"
                font.pixelSize: 25
                text: view.connectionSymbols[view.connectionState] || "?"
                HoverHandler { id: connectionHover }
                ToolTip.visible: connectionHover.hovered
                ToolTip.delay: 500
                ToolTip.text: view.connectionState
            }
        }
    }

    Menu {
        id: contextMenu
        Instantiator {
            model: ["application", "playback", "scenes", "layout"]
            delegate: CategoryMenu { category: modelData }
            onObjectAdded: contextMenu.insertMenu(index, object)
            onObjectRemoved: contextMenu.removeMenu(object)
        }
    }
}
