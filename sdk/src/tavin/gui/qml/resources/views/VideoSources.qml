// The scenes window: the current scene or stream, a tab per scene and per
// stream, a snapshot for the report and a capture of the shown picture to
// an MP4 file that the report store takes over.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import QuickFlux 1.1
import "qrc:/qf/stores"
import "qrc:/qf/actions"
import "qrc:/controls"
import "qrc:/controls/MaterialSymbolic.js" as Symbols

Item {
    id: sources

    property var remoteSystemStore: MainStore.remoteSystemStore
    property var configStore: MainStore.configStore
    property var reportStore: MainStore.reportStore !== undefined ? MainStore.reportStore : null

    readonly property var onPopupMenu: videoSource.onPopupMenu
    readonly property alias videoSource: videoSource
    // The recorder's input: the shown picture at the capture size.
    readonly property alias captureSource: capture.mirror
    readonly property alias capture: capture
    readonly property alias tabBar: tabBar
    readonly property bool busy: capture.busy

    readonly property int scenesCount: remoteSystemStore && remoteSystemStore.scenes ? remoteSystemStore.scenes.count : 0
    readonly property int streamsCount: remoteSystemStore && remoteSystemStore.streamModel
                                        ? remoteSystemStore.streamModel.count : 0
    readonly property bool useBroadcastScreen: !!configStore && !!configStore.useBroadcastScreen
    readonly property var currentItem: remoteSystemStore
                                       ? remoteSystemStore.getSourceItem(remoteSystemStore.sourceType,
                                                                         remoteSystemStore.currentScene)
                                       : null

    function startCapture() {
        if (!currentItem)
            return false
        remoteSystemStore.lockCurrentScene = true
        capture.start()
        return true
    }
    function stopCapture() {
        remoteSystemStore.lockCurrentScene = false
        capture.stop()
    }

    // The report store's "snapshot": what the window shows.
    function snapshot(callback) {
        return capture.takeSnapshot(videoSource, callback)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: picture
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Under the picture: its 10 x 10 mirror stays out of sight.
            SceneCapture {
                id: capture
                anchors.centerIn: parent
                sourceItem: sources.currentItem
                capturedVideoWidth: sources.reportStore && sources.reportStore.capturedVideoWidth > 0
                                    ? sources.reportStore.capturedVideoWidth : 1920
                onVideoCaptured: {
                    if (sources.reportStore)
                        sources.reportStore.importAttachment(location, true)
                }
            }
            VideoSource {
                id: videoSource
                anchors.centerIn: parent
                configStore: sources.configStore
                sourceItem: sources.currentItem
            }
            BusyIndicator {
                running: sources.busy
                visible: running
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            TabBar {
                id: tabBar
                Layout.fillWidth: true
                enabled: !sources.remoteSystemStore || !sources.remoteSystemStore.lockCurrentScene
                currentIndex: sources.remoteSystemStore ? sources.remoteSystemStore.currentScene : -1
                onCurrentIndexChanged: if (sources.remoteSystemStore && currentIndex !== sources.remoteSystemStore.currentScene)
                                           AppActions.setCurrentScene(currentIndex)
                Repeater {
                    model: sources.scenesCount
                    delegate: TabButton {
                        id: sceneTab
                        readonly property var scene: sources.remoteSystemStore.scenes.get(index)
                        text: scene && scene.metadata ? scene.metadata.name : ""
                        font.capitalization: Font.MixedCase
                        icon.source: sources.useBroadcastScreen && sources.remoteSystemStore.currentBroadcastScene === index
                                     ? Symbols.getUrl(Symbols.Presentation) : ""
                        icon.width: 20
                        icon.height: 20
                        SymbolicToolButton {
                            id: openInNew
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "OpenInNew"
                            symbolSize: 20
                            padding: 10
                            visible: sceneTab.checked && sceneTab.width > 3 * width
                            onClicked: AppActions.openVideoSourceWindow(index)
                        }
                    }
                }
                Repeater {
                    model: sources.streamsCount
                    delegate: TabButton {
                        readonly property var entry: sources.remoteSystemStore.streamModel.get(index)
                        text: entry && entry.metadata ? entry.metadata.name : ""
                        font.capitalization: Font.MixedCase
                    }
                }
            }
            SymbolicToolButton {
                action: Actions.presentCurrentScene
                visible: sources.useBroadcastScreen
                enabled: !sources.busy
            }
            SymbolicToolButton {
                objectName: "snapshot"
                symbol: "Camera"
                text: qsTr("Snapshot")
                enabled: !sources.busy
                onClicked: AppActions.takeScreenshot()
            }
            SymbolicToolButton {
                id: captureButton
                objectName: "captureVideo"
                symbol: "Video"
                text: qsTr("Capture video")
                checkable: true
                enabled: !sources.busy
                onToggled: {
                    if (checked) {
                        if (!sources.startCapture())
                            checked = false
                    } else {
                        sources.stopCapture()
                    }
                }
            }
        }
    }

    Shortcut {
        sequence: Actions.previousScene.shortcut
        onActivated: AppActions.previousScene()
    }
    Shortcut {
        sequence: Actions.nextScene.shortcut
        onActivated: AppActions.nextScene()
    }

    Component.onCompleted: {
        if (reportStore && typeof reportStore.registerReportSource === "function")
            reportStore.registerReportSource("snapshot", snapshot)
    }
}
