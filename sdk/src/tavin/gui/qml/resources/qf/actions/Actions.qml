// The user's commands as Actions with their texts, shortcuts and icons,
// and a categorised list of them for menus. They read the state of the
// stores, which the root store hands in as `stores` when it is made (the
// stores use the actions, so this directory cannot import theirs); a store
// that has not joined yet reads as absent, and its commands stay off.
pragma Singleton
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQml.Models 2.12
import "qrc:/controls/MaterialSymbolic.js" as Symbols

QtObject {
    id: actions

    property var stores: null
    readonly property var configStore: stores ? stores.configStore : undefined
    readonly property var remoteSystemStore: stores ? stores.remoteSystemStore : undefined
    readonly property var playbackStore: configStore ? configStore.playbackStore : undefined

    readonly property bool systemRuns: !!remoteSystemStore && !!remoteSystemStore.isRunning
    readonly property bool connected: !!remoteSystemStore && !remoteSystemStore.isDisconnected
    readonly property bool recording: !!remoteSystemStore && !!remoteSystemStore.isRecording
    readonly property bool playing: !!playbackStore && !!playbackStore.playing

    // A checkable Action flips `checked` itself when triggered, which would
    // cut its binding to the store; each one binds it again in onToggled, so
    // the store alone decides.

    readonly property Action quit: Action {
        text: qsTr("Quit")
        onTriggered: Qt.quit()
    }
    readonly property Action playback: Action {
        property string symbol: Symbols.Cassette
        text: checked ? qsTr("Switch to live") : qsTr("Switch to playback")
        shortcut: "Ctrl+Shift+P"
        checkable: true
        checked: !!configStore && !!configStore.playbackMode
        onToggled: checked = Qt.binding(function() { return !!configStore && !!configStore.playbackMode })
        enabled: systemRuns && !(!!configStore && configStore.preventLiveUsingRecordingLocation && checked
                                 && !!configStore.recordingLocationOpen)
        onTriggered: AppActions.configSetPlayblackMode(!(configStore && configStore.playbackMode))
    }
    readonly property Action windowSwitcher: Action {
        property string symbol: Symbols.Apps
        text: "Window switcher"
        shortcut: "Ctrl+`"
        onTriggered: AppActions.openWindowSwitcher()
    }
    readonly property Action layout1: Action {
        property string symbol: Symbols.Numeric1Box
        text: "Layout 1"
        shortcut: "Ctrl+Shift+1"
        checkable: true
        checked: !!configStore && configStore.currentLayoutIndex === 0
        onToggled: checked = Qt.binding(function() { return !!configStore && configStore.currentLayoutIndex === 0 })
        onTriggered: AppActions.configSetLayout(0)
    }
    readonly property Action layout2: Action {
        property string symbol: Symbols.Numeric2Box
        text: "Layout 2"
        shortcut: "Ctrl+Shift+2"
        checkable: true
        checked: !!configStore && configStore.currentLayoutIndex === 1
        onToggled: checked = Qt.binding(function() { return !!configStore && configStore.currentLayoutIndex === 1 })
        onTriggered: AppActions.configSetLayout(1)
    }
    readonly property Action saveCurrentLayout: Action {
        text: "Update current layout"
        onTriggered: AppActions.configSaveCurrentLayout()
    }
    readonly property Action nightMode: Action {
        property string symbol: Symbols.ThemeLightDark
        text: "Night mode"
        checkable: true
        checked: !!configStore && !!configStore.nightMode
        onToggled: checked = Qt.binding(function() { return !!configStore && !!configStore.nightMode })
        onTriggered: AppActions.configSetNightMode(!(configStore && configStore.nightMode))
    }
    readonly property Action openRecordingLocation: Action {
        property string symbol: Symbols.Folder
        text: "Open recording location"
        shortcut: "Ctrl+O"
        onTriggered: AppActions.openRecordingLocation()
    }
    readonly property Action openPipeline: Action {
        property string symbol: Symbols.Folder
        text: "Open pipeline"
        onTriggered: AppActions.openPipeline()
    }
    readonly property Action startStopRecording: Action {
        property string symbol: recording ? Symbols.Stop : Symbols.RecordRec
        property color accentColor: "red"
        text: recording ? "Stop recording" : "Start recording"
        shortcut: "Ctrl+R"
        checkable: true
        checked: recording
        onToggled: checked = Qt.binding(function() { return recording })
        enabled: systemRuns && !remoteSystemStore.settingRecordingState
        onTriggered: AppActions.startStopRecording()
    }
    readonly property Action startStopPipeline: Action {
        property string symbol: systemRuns ? Symbols.Stop : Symbols.Play
        text: systemRuns ? "Stop pipeline" : "Start pipeline"
        enabled: connected && remoteSystemStore.pipelineState !== "NO_PIPELINE"
        onTriggered: AppActions.remoteSystemCommand(systemRuns ? "STOP_PIPELINE" : "START_PIPELINE")
    }
    readonly property Action playPause: Action {
        property string symbol: playing ? Symbols.Pause : Symbols.Play
        text: playing ? "Pause" : "Play"
        shortcut: "Ctrl+P"
        enabled: systemRuns
        onTriggered: playing ? AppActions.pause() : AppActions.play()
    }
    readonly property Action nextScene: Action {
        text: "Next scene"
        shortcut: "PgUp"
        onTriggered: AppActions.nextScene()
    }
    readonly property Action previousScene: Action {
        text: "Previous scene"
        shortcut: "PgDown"
        onTriggered: AppActions.previousScene()
    }
    readonly property Action presentCurrentScene: Action {
        property string symbol: Symbols.PresentationPlay
        text: "Present current scene"
        shortcut: "Ctrl+B"
        // A fixed value: the broadcast stays on this scene.
        onTriggered: if (remoteSystemStore) remoteSystemStore.currentBroadcastScene = remoteSystemStore.currentScene
    }
    readonly property Action presentSelectedScene: Action {
        property string symbol: Symbols.PresentationPlay
        text: "Present selected scene"
        shortcut: "Ctrl+Shift+B"
        onTriggered: if (remoteSystemStore)
                         remoteSystemStore.currentBroadcastScene = Qt.binding(function() {
                             return remoteSystemStore.currentScene
                         })
    }

    readonly property ListModel list: ListModel { dynamicRoles: true }
    property var categories: ({})

    // Appends an entry {action, category} to `list` and `categories`;
    // `done` reassigns `categories` so bindings see the change.
    function register(entry, done) {
        list.append(entry)
        var byCategory = categories
        if (!byCategory[entry.category])
            byCategory[entry.category] = []
        byCategory[entry.category].push(entry)
        if (done)
            categories = Object.assign({}, byCategory)
    }

    Component.onCompleted: {
        var initial = [
            ["playback", [openRecordingLocation, openPipeline, playback, playPause, startStopRecording]],
            ["scenes", [presentCurrentScene, presentSelectedScene, nextScene, previousScene]],
            ["application", [startStopPipeline, nightMode, windowSwitcher, quit]],
            ["layout", [saveCurrentLayout, layout1, layout2]]
        ]
        for (var i = 0; i < initial.length; ++i)
            for (var j = 0; j < initial[i][1].length; ++j)
                register({action: initial[i][1][j], category: initial[i][0]}, false)
        categories = Object.assign({}, categories)
    }
}
