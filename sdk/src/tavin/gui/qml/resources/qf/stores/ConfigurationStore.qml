// The operator's view settings and the playback mode: night mode, full
// screen, window layouts, the recording location, the system windows and
// the dialog that opens a recording location or a pipeline file. It reads
// the presentation layer's messages; its child store follows the playback
// clock. Settings are kept in "settings.json", layouts in "layouts.json".
import QtQuick 2.12
import QtQuick.Dialogs 1.3
import QuickFlux 1.1
import Tavin 1.0
import "qrc:/qf/actions"
import "qrc:/Utility.js" as Utility

Store {
    id: store

    // The docking system's manager (getLayout, loadFromLayout); without
    // one, layouts are chosen but not applied.
    property var dockManager: null

    property bool nightMode: true
    property bool playbackMode: false
    property bool showScenesInMenu: true
    property bool fullScreen: true
    property int currentLayoutIndex: -1
    property var currentLayout: undefined
    property var layouts: [{windows: [], screens: []}, {windows: [], screens: []}]
    property var windowsQuickAccess: new Set()
    readonly property UrlParser recordingLocation: UrlParser {
        url: typeof tavin !== "undefined" && tavin ? tavin.recordingLocation : ""
    }
    readonly property bool recordingLocationOpen: recordingLocation.localFile !== ""
    property bool useBroadcastScreen: false
    property bool preventLiveUsingRecordingLocation: true
    property alias switchToPlaybackOnPlay: playback.switchToPlaybackOnPlay
    property date currentTime: new Date()
    property var sceneSettings: ({})
    property var cameraSettings: ({})
    property alias playbackStore: playback

    // Every window the main window can make hidden, with its view; an
    // entry is offered once its view is part of the program (builtViews).
    readonly property var systemWindowTable: [
        {title: "Map", windowId: "tavin::qel::map", source: "/controls/map/TavinMap.qml",
         symbol: "Map"},
        {title: "Settings", windowId: "tavin::qel::settings", source: "/views/Settings.qml",
         symbol: "Settings"},
        {title: "Browser", windowId: "tavin::qel::browser", source: "/views/Browser.qml",
         symbol: "Web"},
        {title: "Report", windowId: "tavin::qel::report", source: "/views/Report.qml"},
        {title: "Status", windowId: "tavin::qel::status", source: "/views/Status.qml"},
        {title: "Details", windowId: "tavin::qel::videoSources", source: "/views/VideoSources.qml"},
        {title: "Broadcast Screen", windowId: "tavin::qel::BroadcastScreen", source: "/views/BroadcastScreen.qml",
         symbol: "Presentation"},
        {title: "PTZ control", windowId: "tavin::qel::PTZ", source: "/views/PTZ.qml"},
        {title: "Top-down view", windowId: "tavin::qel::topDownView", source: "/views/TopDownView.qml"}
    ]
    // The identifiers of the windows whose views the resources hold.
    readonly property var builtViews: ["tavin::qel::status", "tavin::qel::videoSources", "tavin::qel::BroadcastScreen",
                                       "tavin::qel::PTZ", "tavin::qel::topDownView"]
    readonly property ListModel systemWindows: ListModel { dynamicRoles: true }

    readonly property var sceneControls: Object.freeze({
        "tavin::qel::controls::scene::ptz_command": {source: "/controls/scene/PanTiltZoomCommandControl.qml"},
        "tavin::qel::controls::scene::false_coloring": {source: "/controls/scene/FalseColoringControl.qml"}
    })

    // The dialog is a large component: made when first opened.
    property FileDialog fileDialog: null

    Component {
        id: fileDialogComponent
        FileDialog {
            folder: shortcuts.home
            title: selectFolder ? "Open recording location" : "Open Tavin pipeline"
            nameFilters: selectFolder ? [] : ["Tavin Pipeline (*.tvp)", "All files (*)"]
            onAccepted: {
                if (selectFolder)
                    tavin.recordingLocation = fileUrl
                else
                    tavin.openPipeline(fileUrl)
            }
        }
    }

    function openFileDialog(selectFolder) {
        if (!fileDialog)
            fileDialog = fileDialogComponent.createObject(store)
        fileDialog.selectFolder = selectFolder
        fileDialog.open()
    }

    function selectLayout(layoutNr) {
        if (Number.isInteger(layoutNr) && layoutNr >= 0 && layoutNr < layouts.length)
            currentLayoutIndex = layoutNr
        else
            currentLayoutIndex = layouts.length > 0 ? 0 : -1
        if (currentLayoutIndex < 0)
            return
        currentLayout = layouts[currentLayoutIndex]
        if (dockManager)
            dockManager.loadFromLayout(currentLayout)
    }

    function applyPresentationMessage(message) {
        if (!message)
            return
        if (message.stopped)
            playback.reset()
        if (message.type === "State_and_time") {
            if (message.Playback_status === "Playback")
                playbackMode = true
            else if (message.Playback_status === "Live")
                playbackMode = false
            if (message.Playback_time !== undefined) {
                var milliseconds = message.Playback_time / 1000
                playback.currentPlaybackOffset = milliseconds - Date.now()
                playback.currentPlaybackTime = new Date(milliseconds)
            }
            if (message.Playback_consumption === "On") {
                playback.playing = true
                if (playback.switchToPlaybackOnPlay && !playbackMode)
                    AppActions.configSetPlayblackMode(true)
            } else if (message.Playback_consumption === "Off") {
                playback.playing = false
            }
        } else if (message.type === "Playback_time_intervals") {
            playback.resetIntervals()
            var intervals = message.timeIntervals || []
            for (var i = 0; i < intervals.length; ++i)
                playback.pushInterval(intervals[i])
        }
    }

    onPlaybackModeChanged: if (playbackMode) AppActions.presentationCommand("Get_playback_time_intervals", {})

    Component.onCompleted: {
        for (var i = 0; i < systemWindowTable.length; ++i)
            if (builtViews.indexOf(systemWindowTable[i].windowId) >= 0)
                systemWindows.append(systemWindowTable[i])
    }

    PlaybackStore {
        id: playback
        enabled: store.playbackMode
    }

    Filter {
        type: ActionTypes.configSetNightMode
        onDispatched: store.nightMode = message.enabled
    }
    Filter {
        type: ActionTypes.openRecordingLocation
        onDispatched: store.openFileDialog(true)
    }
    Filter {
        type: ActionTypes.openPipeline
        onDispatched: store.openFileDialog(false)
    }
    Filter {
        type: ActionTypes.configSetLayout
        onDispatched: store.selectLayout(message.layoutNr)
    }
    Filter {
        type: ActionTypes.configSaveCurrentLayout
        onDispatched: {
            if (!store.dockManager || store.currentLayoutIndex < 0)
                return
            var saved = store.layouts.slice()
            saved[store.currentLayoutIndex] = store.dockManager.getLayout()
            store.layouts = saved
        }
    }
    Filter {
        type: ActionTypes.presentationMessage
        onDispatched: store.applyPresentationMessage(message)
    }

    readonly property Settings persister: Settings {
        fileUrl: typeof tavinApplicationDataRoot !== "undefined"
                 ? Utility.settingsFileUrl(tavinApplicationDataRoot, "settings.json") : ""
        settings: ({
            nightMode: store.nightMode,
            currentLayoutIndex: store.currentLayoutIndex,
            windowsQuickAccess: Array.from(store.windowsQuickAccess),
            sceneSettings: store.sceneSettings,
            cameraSettings: store.cameraSettings,
            switchToPlaybackOnPlay: store.switchToPlaybackOnPlay,
            preventLiveUsingRecordingLocation: store.preventLiveUsingRecordingLocation,
            showScenesInMenu: store.showScenesInMenu,
            fullScreen: store.fullScreen
        })
        onLoaded: {
            if (key === "windowsQuickAccess")
                store.windowsQuickAccess = new Set(Array.isArray(value) ? value : [])
            else if (key in store)
                store[key] = value
        }
    }

    readonly property Settings layoutsPersister: Settings {
        fileUrl: typeof tavinApplicationDataRoot !== "undefined"
                 ? Utility.settingsFileUrl(tavinApplicationDataRoot, "layouts.json") : ""
        settings: ({layouts: store.layouts})
        onLoaded: if (key === "layouts") store.layouts = value
    }
}
