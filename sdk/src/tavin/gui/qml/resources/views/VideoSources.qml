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
import "qrc:/Utility.js" as Utility
import "qrc:/controls/MaterialSymbolic.js" as Symbols

Item {
    id: sources

    property var remoteSystemStore: MainStore.remoteSystemStore
    property var configStore: MainStore.configStore
    property var reportStore: MainStore.reportStore !== undefined ? MainStore.reportStore : null

    readonly property var onPopupMenu: videoSource.onPopupMenu
    readonly property alias videoSource: videoSource
    readonly property alias captureSource: captureSource
    readonly property alias tabBar: tabBar
    property bool busy: false

    readonly property int scenesCount: remoteSystemStore && remoteSystemStore.scenes ? remoteSystemStore.scenes.count : 0
    readonly property int streamsCount: remoteSystemStore && remoteSystemStore.streamModel
                                        ? remoteSystemStore.streamModel.count : 0
    readonly property bool useBroadcastScreen: !!configStore && !!configStore.useBroadcastScreen
    readonly property var currentItem: remoteSystemStore
                                       ? remoteSystemStore.getSourceItem(remoteSystemStore.sourceType,
                                                                         remoteSystemStore.currentScene)
                                       : null

    // The capture texture: the report's width, the height from the shown
    // picture's aspect ratio, a multiple of 8 as the encoder wants.
    readonly property int capturedVideoWidth: reportStore && reportStore.capturedVideoWidth > 0
                                              ? reportStore.capturedVideoWidth : 1920
    readonly property real captureAspect: currentItem && currentItem.width > 0 && currentItem.height > 0
                                          ? currentItem.height / currentItem.width : 1
    readonly property size captureSize: Qt.size(capturedVideoWidth, (capturedVideoWidth * captureAspect) & ~7)

    readonly property string stagingLocation: typeof tavinApplicationDataRoot !== "undefined"
                                              ? Utility.settingsFileUrl(tavinApplicationDataRoot, "video_staging.mp4")
                                              : ""
    // The recorder; absent from builds without it.
    property var muxer: null

    function makeMuxer() {
        if (muxer)
            return muxer
        try {
            muxer = Qt.createQmlObject("import Tavin 1.0; Muxer {}", sources, "Muxer")
        } catch (e) {
            console.warn("VideoSources: no recorder: " + (e.qmlErrors && e.qmlErrors.length ? e.qmlErrors[0].message : e))
            return null
        }
        muxer.location = stagingLocation
        muxer.stopped.connect(function() {
            if (sources.reportStore)
                sources.reportStore.importAttachment(muxer.location, true)
            sources.busy = false
        })
        return muxer
    }

    function startCapture() {
        var recorder = makeMuxer()
        if (!recorder)
            return false
        remoteSystemStore.lockCurrentScene = true
        recorder.item = captureSource
        recorder.start()
        return true
    }
    function stopCapture() {
        remoteSystemStore.lockCurrentScene = false
        if (!muxer)
            return
        busy = true
        muxer.stop()
    }

    function snapshot(callback) {
        busy = true
        var grabbed = videoSource.grabToImage(function(result) {
            callback(result)
            sources.busy = false
        })
        if (!grabbed)
            busy = false
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: picture
            Layout.fillWidth: true
            Layout.fillHeight: true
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
            // The recorder's input: the shown picture at the capture size.
            ShaderEffectSource {
                id: captureSource
                width: 10
                height: 10
                anchors.centerIn: parent
                opacity: 0
                recursive: true
                sourceItem: sources.currentItem
                textureSize: sources.captureSize
                layer.enabled: true
                layer.format: ShaderEffectSource.RGBA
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
                symbol: "Camera"
                text: qsTr("Snapshot")
                enabled: !sources.busy
                onClicked: AppActions.takeScreenshot()
            }
            SymbolicToolButton {
                id: captureButton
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
