// The scene the operator sends to the broadcast screen.
import QtQuick 2.12
import QtQuick.Controls 2.5
import "qrc:/qf/stores"

Item {
    id: screen

    property var remoteSystemStore: MainStore.remoteSystemStore
    property var configStore: MainStore.configStore

    VideoSource {
        id: view
        anchors.centerIn: parent
        configStore: screen.configStore
        sourceItem: screen.remoteSystemStore
                    ? screen.remoteSystemStore.getSourceItem(screen.remoteSystemStore.currentBroadcastSceneType,
                                                             screen.remoteSystemStore.currentBroadcastScene)
                    : null
        onVisibleChanged: if (screen.configStore) screen.configStore.useBroadcastScreen = visible
    }
    BusyIndicator {
        running: false
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
    }
    Component.onCompleted: if (configStore) configStore.useBroadcastScreen = view.visible
}
