// The left column of the main menu: the main commands, the audio
// loop-backs, the windows pinned for quick access and the scenes.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQml 2.12
import "qrc:/qf/stores"
import "qrc:/qf/actions"
import "qrc:/controls"
import "qrc:/controls/dock"

Flickable {
    id: view

    property var configStore: MainStore.configStore
    property var remoteSystemStore: MainStore.remoteSystemStore
    property var dockWindows: DockManager.windows

    readonly property string scenePrefix: "tavin::qel::scene::"
    readonly property bool showScenes: !!configStore && !!configStore.showScenesInMenu
    readonly property var audioSources: {
        var store = remoteSystemStore
        if (!store || !store.loopBack || !store.loopBackSources)
            return []
        return store.loopBackSources.filter(function(source, i) {
            return !!source && !!store.loopBack[i] && !!store.loopBack[i].isAudio
        })
    }

    function isScene(w) {
        return typeof w.windowId === "string" && w.windowId.indexOf(scenePrefix) === 0
    }
    function inQuickAccess(w) {
        return !!w && !!w.onMinimize && w.hasId && !!configStore && !!configStore.windowsQuickAccess
                && configStore.windowsQuickAccess.has(w.windowId) && !(showScenes && isScene(w))
    }

    clip: true
    contentWidth: width
    contentHeight: column.height
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { width: 6; policy: ScrollBar.AsNeeded }

    Column {
        id: column
        width: view.width
        spacing: 6

        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: [Actions.windowSwitcher, Actions.layout1, Actions.layout2, Actions.playback,
                        Actions.nightMode, Actions.startStopRecording]
                SymbolicButton { action: modelData }
            }
        }

        SymbolicButton {
            id: audioButton
            objectName: "audioSources"
            visible: view.audioSources.length > 0
            symbol: "VolumeHigh"
            text: qsTr("Audio Sources")
            display: AbstractButton.TextBesideIcon
            onClicked: audioMenu.open()
            Menu {
                id: audioMenu
                width: 300
                y: -height
                Instantiator {
                    model: view.audioSources
                    delegate: MenuItem {
                        text: modelData.input
                        checkable: true
                        checked: modelData.enabled
                        onTriggered: modelData.enabled = !modelData.enabled
                    }
                    onObjectAdded: audioMenu.insertItem(index, object)
                    onObjectRemoved: audioMenu.removeItem(object)
                }
            }
        }

        Flow {
            objectName: "quickAccess"
            width: parent.width
            spacing: 6
            Repeater {
                model: view.dockWindows
                WindowButton {
                    window: model.obj
                    visible: view.inQuickAccess(model.obj)
                }
            }
        }

        Label {
            visible: view.showScenes
            text: qsTr("Scenes")
        }
        Flow {
            objectName: "scenes"
            visible: view.showScenes
            width: parent.width
            spacing: 6
            Repeater {
                model: view.dockWindows
                WindowButton {
                    window: model.obj
                    visible: !!model.obj && view.isScene(model.obj)
                }
            }
        }
    }
}
