// A window showing one extra stream. Its video item is made in the hidden
// textures container: a GStreamer item when the camera loader's component
// is ready, else the video controller's; "Reload" makes a new one.
import QtQuick 2.12
import QtQuick.Controls 2.5
import "qrc:/qf/stores"
import "qrc:/qf/actions"
import "qrc:/controls/dock"

DockWindow {
    id: streamWindow

    property string query: ""
    // The stream's row in the store's stream model.
    property int row: -1
    property var camerasLoader: null
    property Item textures: null
    property var remoteSystemStore: MainStore.remoteSystemStore
    property var videoItem: null
    readonly property alias view: view
    readonly property alias menu: streamMenu

    windowId: "tavin::qel::stream::" + query
    width: 600
    height: 400
    minWidth: 200
    onPopupMenu: function(button, point) { streamMenu.popup(streamWindow, point.x, point.y) }

    function initVideoItem() {
        var remote = remoteSystemStore
        var item = null
        if (camerasLoader && camerasLoader.gstReady && textures) {
            item = camerasLoader.component.createObject(textures, {
                y: 42, query: query, useNewDecoder: remote ? remote.useOneDecoderPerCamera : true
            })
            if (item)
                item.itemInitializedChanged.connect(function() {
                    if (remote && remote.currentScene === row + remote.scenesCount)
                        AppActions.setCurrentScene(0)
                })
        } else if (typeof tavin !== "undefined" && tavin && tavin.video) {
            item = tavin.video.getSource(query)
        }
        if (videoItem && videoItem !== item)
            videoItem.parent = null
        videoItem = item
        if (remote && remote.streamModel && row >= 0 && row < remote.streamModel.count)
            remote.streamModel.setProperty(row, "videoitem", item)
    }

    VideoSource {
        id: view
        anchors.centerIn: parent
        sourceItem: streamWindow.videoItem
    }
    Menu {
        id: streamMenu
        MenuItem {
            text: qsTr("Reload")
            onTriggered: streamWindow.initVideoItem()
        }
    }
    Component.onCompleted: initVideoItem()
}
