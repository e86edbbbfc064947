// The remote system store with control messages built in C++ and handed in
// as the application hands them, and a stand-in presentation facade.
import QtQuick 2.12
import QtTest 1.2
import QuickFlux 1.1
import "qrc:/qf/actions"
import "qrc:/qf/stores"

TestCase {
    name: "RemoteSystemStore"

    readonly property var store: MainStore.remoteSystemStore
    readonly property var facade: tavin.presentation
    property var received: []

    Connections {
        target: AppDispatcher
        function onDispatched(type, message) { received.push({type: type, message: message}) }
    }

    function types() { return received.map(function(r) { return r.type }) }
    function commands() {
        return received.filter(function(r) { return r.type === "remoteSystemCommand" })
                       .map(function(r) { return r.message.command })
    }

    function pipelineEvent(state, recording) {
        return "Events { Type: NEW_PIPELINE_STATE NewPipelineStateEvent { State: " + state
                + " RecordingState: " + recording + " } }"
    }
    function connectionEvent(state) {
        return "Events { Type: CONNECTION_STATE ConnectionStateEvent { connectionState: " + state + " } }"
    }
    function catalog(entries) {
        return "Response { ResponseTo: 1 Type: GET_OUTPUT_CATALOG "
                + "[tavin.pb.controlmessages.v1.GetOutputCatalogResponseMessage.GetOutputCatalogResponse] "
                + "{ Catalog { " + entries + " } } }"
    }

    function init() {
        facade.reset()
        tavin.take("")
        store.connectionState = "DISCONNECTED"
        store.pipelineState = "NO_PIPELINE"
        store.recordingState = "NO_PIPELINE"
        store.settingRecordingState = false
        store.lockCurrentScene = false
        store.streams = []
        store.currentScene = -1
        received = []
    }

    function test_newPipelineState_data() {
        return [
            {tag: "no recording location", location: "", expected: []},
            {tag: "recording location open", location: "file:///recordings/day", expected: ["START_PIPELINE"]},
        ]
    }

    function test_newPipelineState(data) {
        tavin.take(data.location)
        store.settingRecordingState = true
        verify(Messages.control(pipelineEvent("RUNNINGSTATE_INITIALIZED", "RECORDINGSTATE_NO_PIPELINE")))
        compare(store.pipelineState, "INITIALIZED")
        compare(store.recordingState, "NO_PIPELINE")
        compare(commands(), data.expected)
        // Cleared by the event; only the follow-up command sets it again.
        compare(store.settingRecordingState, data.expected.length > 0)
    }

    function test_catalogGivesInputsOutputsAndSources() {
        store.startup = true
        verify(Messages.control(catalog(
            'Entries { Url: "tavin:/pipe" Direction: OUTGOING Name: "output" Grabbers { Name: "cam" Type: "g" } } '
            + 'Entries { Url: "tavin:/pipe" Direction: INCOMING Name: "input" } '
            + 'Entries { Url: "tavin:/location" Direction: OUTGOING Name: "recorded" Grabbers { Name: "old" Type: "g" } } '
            + 'Entries { Url: "tcp://127.0.0.1:5000" Direction: INCOMING Name: "remote" }')))
        var outputs = [], inputs = []
        for (var i = 0; i < store.outputs.count; ++i) outputs.push(store.outputs.get(i).name)
        for (i = 0; i < store.inputs.count; ++i) inputs.push(store.inputs.get(i).name)
        compare(outputs, ["?grabber=cam", "?sink=output"])
        compare(inputs, ["input"])
        verify(types().indexOf("bindSources") >= 0)
        compare(store.startup, false)
        // Sources are made anew: the old ones go first.
        compare(facade.unregistered, 1)
        verify(facade.created.indexOf("?sink=output&name=System Status") >= 0)
        verify(facade.created.indexOf("?sink=output&name=Application Command") >= 0)
        verify(facade.created.indexOf("?sink=VCAM A -> audioIn") >= 0)
        compare(store.cameraControllerSources.length, 3)
        verify(store.systemInfoSource !== null)
    }

    function test_catalogWithRecordingLocationAsksForPlayback() {
        tavin.take("file:///recordings/day")
        verify(Messages.control(catalog('Entries { Url: "tavin:/pipe" Direction: INCOMING Name: "input" }')))
        var asked = received.filter(function(r) { return r.type === "configSetPlayblackMode" })
        compare(asked.length, 1)
        compare(asked[0].message.playback, true)
    }

    function test_runningStateEndsStartup_data() {
        return [
            {tag: "initialized", state: "RUNNINGSTATE_INITIALIZED", name: "INITIALIZED", startup: false},
            {tag: "no pipeline", state: "RUNNINGSTATE_NO_PIPELINE", name: "NO_PIPELINE", startup: false},
            {tag: "running", state: "RUNNINGSTATE_RUNNING", name: "RUNNING", startup: true},
        ]
    }

    function test_runningStateEndsStartup(data) {
        store.startup = true
        store.settingRecordingState = true
        verify(Messages.control("Response { ResponseTo: 1 Type: GET_RUNNING_STATE "
            + "[tavin.pb.controlmessages.v1.GetRunningStateResponseMessage.GetRunningStateResponse] "
            + "{ State: " + data.state + " RecordingState: RECORDINGSTATE_STOPPED } }"))
        compare(store.pipelineState, data.name)
        compare(store.recordingState, "STOPPED")
        compare(store.startup, data.startup)
        compare(store.settingRecordingState, false)
    }

    function test_connectionStates_data() {
        return [
            {tag: "DISCONNECTED", value: "DISCONNECTED", disconnected: true, running: false},
            {tag: "CONNECTING", value: "CONNECTING", disconnected: false, running: true},
            {tag: "CONNECTED", value: "CONNECTED", disconnected: false, running: true},
            {tag: "LOST", value: "LOST", disconnected: true, running: false},
        ]
    }

    function test_connectionStates(data) {
        verify(Messages.control(pipelineEvent("RUNNINGSTATE_RUNNING", "RECORDINGSTATE_RUNNING")))
        verify(Messages.control(connectionEvent(data.value)))
        compare(store.connectionState, data.value)
        compare(store.isDisconnected, data.disconnected)
        compare(store.isRunning, data.running)
        compare(store.isRecording, data.running)
    }

    function test_logEventNotifies() {
        var before = store.notifications.count
        verify(Messages.control('Events { Type: LOG_MESSAGE LogMessageEvent { Message: "disk full" severity: SEV_ERROR } }'))
        compare(store.notifications.count, before + 1)
        compare(store.notifications.get(before).message, "disk full")
        compare(store.notifications.get(before).severity, "ERROR")
        compare(types(), ["controlMessage", "notification"])
        compare(received[1].message.item.message, "disk full")
    }

    function test_scenes_data() {
        return [
            {tag: "next wraps past the last", from: 4, action: "nextScene", expected: 0},
            {tag: "previous wraps below the first", from: 0, action: "previousScene", expected: 4},
            {tag: "next", from: 1, action: "nextScene", expected: 2},
            {tag: "locked next", from: 4, action: "nextScene", lock: true, expected: 4},
            {tag: "locked previous", from: 0, action: "previousScene", lock: true, expected: 0},
            {tag: "set inside", from: 0, action: "setCurrentScene", index: 3, expected: 3},
            {tag: "set past the end", from: 2, action: "setCurrentScene", index: 7, expected: -1},
            {tag: "set below zero", from: 2, action: "setCurrentScene", index: -2, expected: -1},
        ]
    }

    function test_scenes(data) {
        store.streams = ["?sink=a", "?sink=b", "?grabber=c", "?sink=d&name=D", "?sink=e"]
        compare(store.videoSourcesCount, 5)
        compare(store.scenes, null)
        store.currentScene = data.from
        store.lockCurrentScene = !!data.lock
        if (data.action === "setCurrentScene")
            AppActions.setCurrentScene(data.index)
        else
            AppActions[data.action]()
        compare(store.currentScene, data.expected)
    }

    function test_streamNames_data() {
        return [
            {tag: "name", query: "?sink=output&name=System%20Status", name: "System Status"},
            {tag: "sink key after its value", query: "?sink=hostname&name=X", name: "X"},
            {tag: "grabber", query: "?sink=output&grabber=cam", name: "cam"},
            {tag: "sink", query: "?sink=output", name: "output"},
            {tag: "key inside another key", query: "?sinkname=a&hostsink=b", name: "Unknown"},
            {tag: "name without value", query: "?name=&sink=s", name: "Unknown"},
            {tag: "nothing", query: "", name: "Unknown"},
        ]
    }

    function test_streamNames(data) {
        compare(store.getNameSourceQuery(data.query), data.name)
    }

    function test_diskEntries() {
        var source = facade.source("?sink=output&name=System Status")
        verify(Messages.control(catalog('')))
        source = facade.source("?sink=output&name=System Status")
        verify(source !== null)
        verify(source.deliver('SourceId: "status" SystemInfo { '
            + 'DiskSpaceInfo { Path: "/a" Available: 500 Capacity: 1000 Free: 500 } '
            + 'DiskSpaceInfo { Path: "/b" Available: 0 Capacity: 2000 Free: 0 } '
            + 'DiskSpaceInfo { Path: "/gone" Available: 0 Capacity: 0 Free: 0 } '
            + 'Cpu { Label: "0" Processing: 20 } Cpu { Label: "1" Processing: 60 } }'))
        compare(store.diskSpaceInfo.count, 2)
        compare(store.diskSpaceInfo.getByKey("/a").value, 0.5)
        compare(store.diskSpaceInfo.getByKey("/b").value, 1)
        compare(store.diskSpaceInfo.has("/gone"), false)
        compare(store.systemInfo.getByKey("Disk").value, 0.75)
        compare(store.systemInfo.getByKey("Disk").type, "Disk")
        compare(store.cpuInfo.getByKey("1").label, "CPU 1")
        fuzzyCompare(store.systemInfo.getByKey("CPU").value, 0.4, 1e-9)
        compare(store.systemInfo.has("GPU"), false)
        // A second message updates the rows in place.
        verify(source.deliver('SourceId: "status" SystemInfo { DiskSpaceInfo { Path: "/a" Available: 250 Capacity: 1000 Free: 250 } }'))
        compare(store.diskSpaceInfo.count, 2)
        compare(store.diskSpaceInfo.getByKey("/a").value, 0.75)
    }

    function press(button) {
        return 'SourceId: "app" Commands { MyType: PTZ [tavin.pb.container.v1.commands.PTZ.ptzCommand] { ButtonIdPressed: "'
                + button + '" } }'
    }

    function test_applicationCommands_data() {
        return [
            {tag: "play", button: "play", dispatched: ["play", "configSetPlayblackMode"]},
            {tag: "nextScene", button: "nextScene", dispatched: ["nextScene"]},
            {tag: "startStopRecording", button: "startStopRecording", dispatched: ["startStopRecording", "remoteSystemCommand"]},
            {tag: "sendReport", button: "sendReport", dispatched: [], warning: true},
            {tag: "openPipeline", button: "openPipeline", dispatched: [], warning: true},
            {tag: "not an action", button: "Stop", dispatched: [], warning: true},
        ]
    }

    function test_applicationCommands(data) {
        verify(Messages.control(catalog('')))
        var source = facade.source("?sink=output&name=Application Command")
        verify(source !== null)
        received = []
        if (data.warning)
            ignoreWarning("RemoteSystemStore: application command '" + data.button + "' is not an action it may press")
        verify(source.deliver(press(data.button)))
        // What the pressed action dispatches in turn follows it.
        compare(types().slice(0, Math.max(1, data.dispatched.length)), data.dispatched)
    }

    function test_ptzCommands_data() {
        return [
            {tag: "text", command: "Stop", json: '"ButtonIdPressed":["Stop"]'},
            {tag: "object", command: {Stop: true}, json: '"MyType":100,"tavin.pb.container.v1.commands.PTZ.ptzCommand":{"Stop":true}'},
            {tag: "lens", command: {Lens: [{Quantity: 1, Action: 5, Units: {UnitValue: 5}, Offset: 2}]},
             json: '"Lens":[{"Action":5,"Units":{"UnitValue":5},"Quantity":1.0,"Offset":2}]'},
        ]
    }

    function test_ptzCommands(data) {
        AppActions.ptzCommand(data.command, "Head command")
        compare(facade.sent.length, 1)
        compare(facade.sent[0].sink, "Head command")
        var json = facade.sent[0].json.replace(/\s/g, "")
        verify(json.indexOf('"SourceId":"QELPTZController"') >= 0, json)
        verify(json.indexOf(data.json) >= 0, json)
    }

    function test_ptzMessageGoesUnchanged() {
        var message = Qt.createQmlObject('import Tavin 1.0; Base_type {}', this)
        message.set("SourceId", "mine")
        AppActions.ptzCommand(message, "Head command")
        compare(facade.sent.length, 1)
        verify(facade.sent[0].json.indexOf('"mine"') >= 0)
        compare(message.hasMessage(), false)
    }

    function test_ptzCommandsThatCannotBeSent_data() {
        return [
            {tag: "number", command: 5, accepts: true, json: "5"},
            {tag: "object refused by the sink", command: {Stop: true}, accepts: false, json: '{"Stop":true}'},
        ]
    }

    function test_ptzCommandsThatCannotBeSent(data) {
        facade.accepts = data.accepts
        ignoreWarning("Cannot create PTZ command " + data.json)
        AppActions.ptzCommand(data.command, "Head command")
        compare(facade.sent.length, 0)
    }

    function test_recordingCommands() {
        verify(Messages.control(pipelineEvent("RUNNINGSTATE_RUNNING", "RECORDINGSTATE_STOPPED")))
        verify(Messages.control(connectionEvent("CONNECTED")))
        AppActions.startStopRecording()
        compare(commands(), ["START_RECORDING"])
        compare(store.settingRecordingState, true)
        verify(Messages.control("Response { ResponseTo: 2 Type: START_RECORDING }"))
        compare(store.settingRecordingState, false)
        verify(Messages.control(pipelineEvent("RUNNINGSTATE_RUNNING", "RECORDINGSTATE_RUNNING")))
        compare(store.isRecording, true)
        received = []
        AppActions.startStopRecording()
        compare(commands(), ["STOP_RECORDING"])
    }

    function test_playbackModeIsAButtonOfThePresentationSink() {
        AppActions.configSetPlayblackMode(true)
        AppActions.configSetPlayblackMode(false)
        compare(facade.sent.length, 2)
        compare(facade.sent[0].sink, "input")
        verify(facade.sent[0].json.indexOf('"Playback mode"') >= 0)
        verify(facade.sent[1].json.indexOf('"Live mode"') >= 0)
    }

    function test_loopBackConnections() {
        var before = store.loopBack.length
        AppActions.addLoopbackConnection({output: "?sink=out", input: "in"})
        AppActions.addLoopbackConnection({output: "?sink=half"})
        compare(store.loopBack.length, before + 2)
        compare(store.loopBackSources.length, before + 2)
        var first = store.loopBackSources[before]
        compare(first.input, "in")
        compare(store.loopBackSources[before + 1], null)
        AppActions.removeLoopbackConnection(before)
        compare(first.enabled, false)
        compare(store.loopBack.length, before + 1)
        compare(store.loopBack[before].output, "?sink=half")
        AppActions.removeLoopbackConnection(before)
    }

    function test_trackedGps() {
        store.trackedGpsSources = [{source: "?sink=gps&name=Car"}, {source: "?grabber=boat"}, {}]
        compare(store.trackedGPS.count, 3)
        compare(store.trackedGPS.get(0).name, "Car")
        compare(store.trackedGPS.get(1).name, "boat")
        compare(store.trackedGPS.get(2).name, "Unknown")
        compare(store.sourceMap["?grabber=boat"].index, 1)
        verify(Messages.control(catalog('')))
        var gps = facade.source("?sink=gps&name=Car")
        verify(gps.deliver('SourceId: "gps" Coordinates { MyType: Geographic '
            + '[tavin.pb.container.v1.coordinates.Geographic.coordinate] { X: 1 Y: 2 Z: 3 Heading: 90 } }'))
        compare(store.trackedGPS.get(0).position.x, 1)
        compare(store.trackedGPS.get(0).position.z, 3)
        compare(store.trackedGPS.get(0).heading, 90)
        store.trackedGpsSources = []
    }
}
