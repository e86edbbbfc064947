// The configuration and playback stores: presentation messages as the
// application hands them (plain objects, times in microseconds), the
// playback commands they send, layouts and the settings file.
import QtQuick 2.12
import QtTest 1.2
import QuickFlux 1.1
import Tavin 1.0
import "qrc:/qf/actions"
import "qrc:/qf/stores"

TestCase {
    name: "ConfigurationStore"

    readonly property var store: MainStore.configStore
    readonly property var playback: store.playbackStore
    property var received: []

    Connections {
        target: AppDispatcher
        function onDispatched(type, message) { received.push({type: type, message: message}) }
    }

    function present(message) { AppDispatcher.dispatch("presentationMessage", message) }
    function ofType(type) { return received.filter(function(r) { return r.type === type }) }
    // Microseconds of a UTC date text.
    function stamp(text) { return Date.parse(text) * 1000 }

    QtObject {
        id: dockManager
        property var loaded: []
        function loadFromLayout(layout) { loaded.push(layout) }
        function getLayout() { return {windows: ["saved"], screens: []} }
    }

    function init() {
        playback.reset()
        playback.switchToPlaybackOnPlay = true
        store.playbackMode = false
        store.dockManager = null
        store.layouts = [{windows: [], screens: []}, {windows: [], screens: []}]
        dockManager.loaded = []
        received = []
    }

    function test_stateAndTime_data() {
        return [
            {tag: "consumption on in live asks for playback", message: {Playback_consumption: "On"},
             playing: true, asked: [true]},
            {tag: "consumption on in playback", mode: true, message: {Playback_consumption: "On"}, playing: true,
             asked: []},
            {tag: "without switching on play", switchOnPlay: false, message: {Playback_consumption: "On"},
             playing: true, asked: []},
            {tag: "consumption off", before: true, message: {Playback_consumption: "Off"}, playing: false, asked: []},
            {tag: "status playback", message: {Playback_status: "Playback"}, playing: false, asked: [], mode: false,
             modeAfter: true},
        ]
    }

    function test_stateAndTime(data) {
        store.playbackMode = !!data.mode
        playback.playing = !!data.before
        if (data.switchOnPlay === false)
            playback.switchToPlaybackOnPlay = false
        received = []
        present(Object.assign({type: "State_and_time"}, data.message))
        compare(playback.playing, data.playing)
        compare(ofType("configSetPlayblackMode").map(function(r) { return r.message.playback }), data.asked)
        if (data.modeAfter !== undefined)
            compare(store.playbackMode, data.modeAfter)
    }

    function test_playbackTimeAndOffset() {
        present({type: "State_and_time", Playback_time: 1600000000000000})
        compare(playback.currentPlaybackTime.toISOString(), "2020-09-13T12:26:40.000Z")
        var expectedOffset = 1600000000000 - Date.now()
        verify(Math.abs(playback.currentPlaybackOffset - expectedOffset) < 1000, playback.currentPlaybackOffset)
        // The clock runs on from there while playing.
        playback.playing = true
        playback.updateTime()
        verify(Math.abs(playback.currentPlaybackTime.getTime() - 1600000000000) < 1000)
    }

    function test_stoppedResetsFirst() {
        playback.pushInterval({min: stamp("2020-09-12T10:00:00Z"), max: stamp("2020-09-12T11:00:00Z")})
        playback.playing = true
        present({type: "State_and_time", stopped: true, Playback_time: 1600000000000000, Playback_consumption: "On"})
        compare(playback.intervals.count, 0)
        compare(playback.minimumDate, null)
        compare(playback.currentPlaybackTime.toISOString(), "2020-09-13T12:26:40.000Z")
        compare(playback.playing, true)
    }

    function test_intervals() {
        var night = {min: stamp("2020-09-12T23:00:00Z"), max: stamp("2020-09-13T01:00:00Z")}
        var morning = {min: stamp("2020-09-13T08:00:00Z"), max: stamp("2020-09-13T09:30:00Z")}
        present({type: "Playback_time_intervals", timeIntervals: [night, morning, night]})
        compare(playback.intervals.count, 2)
        compare(Object.keys(playback.dates).sort(), ["2020-09-12", "2020-09-13"])
        compare(playback.dates["2020-09-12"].min.toISOString(), "2020-09-12T23:00:00.000Z")
        compare(playback.dates["2020-09-13"].max.toISOString(), "2020-09-13T09:30:00.000Z")
        compare(playback.minimumDate.toISOString(), "2020-09-12T23:00:00.000Z")
        compare(playback.maximumDate.toISOString(), "2020-09-13T09:30:00.000Z")
        // A repeated interval is ignored, also when pushed on its own.
        playback.pushInterval(morning)
        compare(playback.intervals.count, 2)
        // A new list replaces the old one.
        present({type: "Playback_time_intervals", timeIntervals: [morning]})
        compare(playback.intervals.count, 1)
        compare(Object.keys(playback.dates), ["2020-09-13"])
    }

    function test_enteringPlaybackAsksForIntervals() {
        present({type: "State_and_time", Playback_status: "Playback"})
        var asked = ofType("presentationCommand")
        compare(asked.length, 1)
        compare(asked[0].message.command, "Get_playback_time_intervals")
        compare(playback.enabled, true)
        received = []
        present({type: "State_and_time", Playback_status: "Playback"})
        compare(ofType("presentationCommand").length, 0)
        present({type: "State_and_time", Playback_status: "Live"})
        compare(store.playbackMode, false)
        compare(ofType("presentationCommand").length, 0)
    }

    function test_playbackCommands() {
        playback.playing = true
        var when = new Date(Date.UTC(2020, 8, 13, 12, 0, 0))
        AppActions.setPlaybackTime(when)
        compare(playback.playing, false)
        AppActions.play()
        AppActions.pause()
        var sent = ofType("presentationCommand")
        compare(sent.length, 3)
        compare(sent[0].message.command, "Change_state_or_time")
        compare(sent[0].message.data.Playback_buffering, "On")
        compare(sent[0].message.data.Playback_time.getTime(), when.getTime())
        compare(sent[1].message.data.Playback_consumption, "On")
        compare(sent[2].message.data.Playback_consumption, "Off")
        // Play asks for playback before it plays.
        compare(types().indexOf("configSetPlayblackMode") < types().lastIndexOf("presentationCommand"), true)
        compare(ofType("configSetPlayblackMode").length, 1)
    }

    function types() { return received.map(function(r) { return r.type }) }

    function test_layouts_data() {
        return [
            {tag: "first", layout: 0, index: 0},
            {tag: "second", layout: 1, index: 1},
            {tag: "out of range", layout: 5, index: 0},
            {tag: "negative", layout: -1, index: 0},
            {tag: "not a number", layout: "x", index: 0},
            {tag: "no layouts", layout: 1, index: -1, layouts: []},
        ]
    }

    function test_layouts(data) {
        if (data.layouts)
            store.layouts = data.layouts
        store.dockManager = dockManager
        AppActions.configSetLayout(data.layout)
        compare(store.currentLayoutIndex, data.index)
        compare(dockManager.loaded.length, data.index >= 0 ? 1 : 0)
    }

    function test_layoutWithoutDockManagerIsChosenOnly() {
        AppActions.configSetLayout(1)
        compare(store.currentLayoutIndex, 1)
        AppActions.configSaveCurrentLayout()
        compare(store.layouts[1].windows, [])
        store.dockManager = dockManager
        AppActions.configSaveCurrentLayout()
        compare(store.layouts[1].windows, ["saved"])
    }

    function test_recordingLocation() {
        tavin.take("")
        compare(store.recordingLocationOpen, false)
        tavin.take("file:///recordings/2020")
        compare(store.recordingLocation.localFile, "/recordings/2020")
        compare(store.recordingLocationOpen, true)
        tavin.take("")
    }

    function test_fileDialogUses_data() {
        return [
            {tag: "recording location", action: "openRecordingLocation", folder: true, title: "Open recording location",
             filters: []},
            {tag: "pipeline", action: "openPipeline", folder: false, title: "Open Tavin pipeline",
             filters: ["Tavin Pipeline (*.tvp)", "All files (*)"]},
        ]
    }

    function test_fileDialogUses(data) {
        AppActions[data.action]()
        compare(store.fileDialog.selectFolder, data.folder)
        compare(store.fileDialog.title, data.title)
        compare(store.fileDialog.nameFilters, data.filters)
        compare(store.fileDialog.visible, true)
        store.fileDialog.close()
    }

    function test_noSystemWindowWithoutItsView() {
        compare(store.systemWindowTable.length, 9)
        for (var i = 0; i < store.systemWindows.count; ++i)
            verify(store.builtViews.indexOf(store.systemWindows.get(i).windowId) >= 0)
        compare(store.sceneControls["tavin::qel::controls::scene::ptz_command"].source,
                "/controls/scene/PanTiltZoomCommandControl.qml")
    }

    FileIO { id: settingsFile }

    function test_settingsFile() {
        store.nightMode = false
        store.windowsQuickAccess = new Set(["tavin::qel::map", "tavin::qel::status"])
        settingsFile.source = "file://" + tavinApplicationDataRoot + "/settings.json"
        tryVerify(function() { settingsFile.read(); return settingsFile.text.indexOf('"nightMode": false') >= 0 },
                  5000)
        var saved = JSON.parse(settingsFile.text)
        compare(Object.keys(saved).sort(), ["cameraSettings", "currentLayoutIndex", "fullScreen", "nightMode",
                                            "preventLiveUsingRecordingLocation", "sceneSettings", "showScenesInMenu",
                                            "switchToPlaybackOnPlay", "windowsQuickAccess"])
        compare(saved.windowsQuickAccess, ["tavin::qel::map", "tavin::qel::status"])
        // The registry follows the store.
        var entry = MainStore.settings.get(MainStore.settings.idToIndex("nightMode"))
        compare(entry.value, false)
        store.nightMode = true
    }
}
