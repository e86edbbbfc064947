// The user interface's model of the connected system: connection, pipeline
// and recording states from the control messages, the pipeline's inputs and
// outputs from its output catalogue, the sources the windows read (system
// status, application commands, camera controllers, tracked GPS, loop-back
// connections), the video sources, PTZ and recording commands, and the
// log notifications. Its configuration is kept in "settings_remote.json".
import QtQuick 2.12
import QuickFlux 1.1
import Tavin 1.0
import "qrc:/qf/actions"
import "qrc:/models"
import "qrc:/Utility.js" as Utility
import "qrc:/BaseTypeUtility.js" as BaseTypeUtility
import "ControlMessages.js" as ControlMessages

Store {
    id: store

    // The configuration store, for the recording location it shows.
    property var configStore: null
    readonly property bool recordingLocationOpen: !!configStore && !!configStore.recordingLocation
                                                  && configStore.recordingLocation.localFile !== ""

    enum SourceType {
        VideoSourceScene,
        VideoSourceStream
    }

    property bool startup: true
    property string connectionState: "DISCONNECTED"
    property string pipelineState: "NO_PIPELINE"
    property string recordingState: "NO_PIPELINE"
    property bool settingRecordingState: false
    // A system that does not answer any more runs nothing either.
    readonly property bool isDisconnected: connectionState === "DISCONNECTED" || connectionState === "LOST"
    readonly property bool isRunning: !isDisconnected && pipelineState === "RUNNING"
    readonly property bool isRecording: isRunning && recordingState === "RUNNING"

    property string presentationCommandSink: "input"
    property string systemStatusSource: "?sink=output&name=System Status"
    property string applicationCommandSource: "?sink=output&name=Application Command"
    property string ptzCommandSink: "Head command"
    property bool ptzViewpointsCommands: true
    property bool ptzSensitivityCommands: true
    property var falseColoringCameras: ["IR Camera"]
    property var falseColoringSettings: ({})
    property int sceneCameraStartupDelay: 3000
    property bool useOneDecoderPerCamera: true
    property string playbackModeButtonId: "Playback mode"
    property string liveModeButtonId: "Live mode"
    property var trackedGpsSources: []
    property var cameraControllers: [
        {query: "?sink=VCAM A&name=VCAM A control", intrinsic: "VCAM A Lens", extrinsic: "VCAM A Control",
         color: "red", x: 30, y: 180},
        {query: "?sink=VCAM B&name=VCAM B control", intrinsic: "VCAM B Lens", extrinsic: "VCAM B Control",
         color: "green", x: 30, y: 180},
        {query: "?sink=head feedback", intrinsic: "PTZ Lens", extrinsic: "PTZ Control", x: 70, y: 70}
    ]
    property var ptzCommands: [
        {text: "Previous", command: "PREV", sink: "fake"},
        {text: "Next", command: "NEXT", sink: "fake"},
        {text: "Stop", command: {Stop: true}},
        {symbol: "MagnifyPlus", command: {Lens: [{Quantity: 1, Action: 5, Units: {UnitValue: 5}, Offset: 2}]},
         done: {Stop: true}},
        {symbol: "MagnifyMinus", command: {Lens: [{Quantity: 1, Action: 4, Units: {UnitValue: 5}, Offset: 2}]},
         done: {Stop: true}}
    ]
    property var loopBack: [{output: "?sink=VCAM A", input: "audioIn"}]
    property var streams: []

    // The projection setup of the video controller; none until projection
    // joins the program.
    readonly property var setup: typeof tavin !== "undefined" && tavin && tavin.video ? tavin.video.setup : null
    readonly property var scenes: setup && setup.scenes ? setup.scenes : null
    readonly property var extrinsicsArray: setup && setup.extrinsics ? Utility.createModelArrayProxy(setup.extrinsics) : []
    readonly property var intrinsicsArray: setup && setup.intrinsics ? Utility.createModelArrayProxy(setup.intrinsics) : []
    readonly property var camerasArray: setup && setup.cameras ? Utility.createModelArrayProxy(setup.cameras) : []

    readonly property int scenesCount: scenes ? scenes.count : 0
    readonly property int videoSourcesCount: scenesCount + streamModel.count
    property int currentScene: -1
    property int currentBroadcastScene: currentScene
    property bool lockCurrentScene: false
    readonly property int sourceType: getSourceType(currentScene)
    readonly property int currentBroadcastSceneType: getSourceType(currentBroadcastScene)

    readonly property ListModel streamModel: ListModel { dynamicRoles: true }
    readonly property ListModel inputs: ListModel {}
    readonly property ListModel outputs: ListModel {}
    readonly property ListModel notifications: ListModel {}
    readonly property ListModel videoSourceWindows: ListModel { dynamicRoles: true }
    readonly property ListModel remoteSystems: ListModel { dynamicRoles: true }
    readonly property MapListModel diskSpaceInfo: MapListModel {}
    readonly property MapListModel cpuInfo: MapListModel {}
    readonly property MapListModel gpuInfo: MapListModel {}
    readonly property MapListModel systemInfo: MapListModel {}
    readonly property ListModel trackedGPS: ListModel { dynamicRoles: true }
    property var sourceMap: ({})

    property var systemInfoSource: null
    property var applicationCommand: null
    property var cameraControllerSources: []
    property var loopBackSources: []
    property var initializingCameras: ({total: 0, todo: 0, progress: 0})
    readonly property Base_type baseTypeBuilder: Base_type {}

    signal newCatalog()

    // The actions a pipeline output may press by naming them: those
    // without parameters that the output is meant to drive. Anything
    // else (sending or printing a report, opening a pipeline) stays with
    // the operator.
    readonly property var applicationCommandActions: ["nextScene", "previousScene", "play", "pause",
        "startStopRecording", "takeScreenshot", "openWindowSwitcher"]

    readonly property var pipelineCommands: ["START_PIPELINE", "SET_PIPELINE", "STOP_PIPELINE", "START_RECORDING",
        "STOP_RECORDING", "PAUSE_RECORDING"]

    // The name a source query gives: the value of its "name" key, else of
    // "grabber", else of "sink" (keys matched whole); "Unknown" without one.
    function getNameSourceQuery(query, keys) {
        var text = String(query || "")
        if (text.charAt(0) === "?")
            text = text.substring(1)
        var pairs = text.split("&")
        var order = keys || ["name", "grabber", "sink"]
        for (var k = 0; k < order.length; ++k) {
            for (var i = 0; i < pairs.length; ++i) {
                var at = pairs[i].indexOf("=")
                var key = at < 0 ? pairs[i] : pairs[i].substring(0, at)
                if (key !== order[k])
                    continue
                var value = at < 0 ? "" : pairs[i].substring(at + 1)
                if (!value)
                    return "Unknown"
                try {
                    return decodeURIComponent(value)
                } catch (e) {
                    console.warn("RemoteSystemStore: query " + text + " does not decode: " + e.message)
                    return "Unknown"
                }
            }
        }
        return "Unknown"
    }

    function getSourceType(index) {
        return index < scenesCount ? RemoteSystemStore.SourceType.VideoSourceScene
                                   : RemoteSystemStore.SourceType.VideoSourceStream
    }

    function getSourceItem(type, index) {
        if (type === RemoteSystemStore.SourceType.VideoSourceScene)
            return scenes && index >= 0 && index < scenesCount ? scenes.get(index) : null
        var row = index - scenesCount
        return row >= 0 && row < streamModel.count ? streamModel.get(row).videoitem : null
    }

    function presentation() {
        return typeof tavin !== "undefined" && tavin ? tavin.presentation : null
    }

    function createSource(query, options) {
        var facade = presentation()
        if (!facade || !query)
            return null
        return facade.create_source(query, options || {}) || null
    }

    function stateName(table, number, what) {
        var name = table[number]
        if (typeof name !== "string")
            console.warn("RemoteSystemStore: " + what + " " + number + " has no name")
        return typeof name === "string" ? name : undefined
    }

    function applyEvent(event) {
        var payload = ControlMessages.getEventByType(event)
        switch (event.get("Type")) {
        case ControlMessages.EventType.CONNECTION_STATE: {
            var connection = stateName(ControlMessages.ConnectionState, payload.get("connectionState"),
                                       "connection state")
            if (connection !== undefined)
                connectionState = connection
            break
        }
        case ControlMessages.EventType.NEW_PIPELINE_STATE: {
            var pipeline = stateName(ControlMessages.PipelineState, payload.get("State"), "pipeline state")
            var recording = stateName(ControlMessages.RecordingState, payload.get("RecordingState"), "recording state")
            if (recording !== undefined)
                recordingState = recording
            settingRecordingState = false
            if (pipeline !== undefined)
                pipelineState = pipeline
            break
        }
        case ControlMessages.EventType.LOG_MESSAGE: {
            var item = {message: payload.get("Message"),
                        severity: ControlMessages.Severity[payload.get("severity")] || "INFO"}
            AppActions.notification(item)
            notifications.append(item)
            break
        }
        default:
            break
        }
    }

    function applyControlMessage(message) {
        if (!message)
            return
        for (var event of ControlMessages.iterator(message, "Events"))
            applyEvent(event)
        if (!message.count("Response"))
            return
        var response = message.get("Response")
        var catalogApplied = false
        switch (response.get("Type")) {
        case ControlMessages.MessageType.GET_RUNNING_STATE: {
            var field = "tavin.pb.controlmessages.v1.GetRunningStateResponseMessage.GetRunningStateResponse"
            if (response.count(field)) {
                var running = response.get(field)
                var recording = stateName(ControlMessages.RecordingState, running.get("RecordingState"),
                                          "recording state")
                if (recording !== undefined)
                    recordingState = recording
                var pipeline = stateName(ControlMessages.PipelineState, running.get("State"), "pipeline state")
                if (pipeline !== undefined)
                    pipelineState = pipeline
            }
            if (startup && (pipelineState === "INITIALIZED" || pipelineState === "NO_PIPELINE"))
                startup = false
            settingRecordingState = false
            break
        }
        case ControlMessages.MessageType.START_PIPELINE:
        case ControlMessages.MessageType.SET_PIPELINE:
        case ControlMessages.MessageType.STOP_PIPELINE:
        case ControlMessages.MessageType.START_RECORDING:
        case ControlMessages.MessageType.STOP_RECORDING:
        case ControlMessages.MessageType.PAUSE_RECORDING:
            settingRecordingState = false
            break
        case ControlMessages.MessageType.GET_OUTPUT_CATALOG:
            applyCatalog(response)
            catalogApplied = true
            break
        default:
            break
        }
        if (catalogApplied) {
            AppActions.bindSources()
            startup = false
        }
    }

    function applyCatalog(response) {
        inputs.clear()
        outputs.clear()
        var field = "tavin.pb.controlmessages.v1.GetOutputCatalogResponseMessage.GetOutputCatalogResponse"
        var answer = response.count(field) ? response.get(field) : null
        if (answer && answer.count("Catalog")) {
            var catalog = answer.get("Catalog")
            var ins = {}
            var outs = {}
            for (var entry of ControlMessages.iterator(catalog, "Entries")) {
                if (entry.get("Url") !== "tavin:/pipe")
                    continue
                if (entry.get("Direction") === 1) {
                    outs["?sink=" + entry.get("Name")] = true
                    for (var grabber of ControlMessages.iterator(entry, "Grabbers"))
                        outs["?grabber=" + grabber.get("Name")] = true
                } else {
                    ins[entry.get("Name")] = true
                }
            }
            Object.keys(ins).sort().forEach(function(name) { inputs.append({name: name}) })
            Object.keys(outs).sort().forEach(function(name) { outputs.append({name: name}) })
            if (recordingLocationOpen)
                AppActions.configSetPlayblackMode(true)
        }

        var facade = presentation()
        if (facade)
            facade.unregister_sources()
        systemInfoSource = createSource(systemStatusSource, {})
        if (systemInfoSource)
            systemInfoSource.notify.connect(onSystemStatus)
        applicationCommand = createSource(applicationCommandSource, {})
        if (applicationCommand)
            applicationCommand.notify.connect(onApplicationCommand)
        diskSpaceInfo.clear()
        cpuInfo.clear()
        gpuInfo.clear()
        systemInfo.clear()

        cameraControllerSources = cameraControllers.map(function(controller) {
            var copy = Object.assign({}, controller)
            copy.source = controller.query ? createSource(controller.query, {}) : null
            return copy
        })

        for (var i = 0; i < trackedGPS.count; ++i) {
            var tracked = trackedGPS.get(i)
            if (!tracked.source)
                continue
            var gps = createSource(tracked.source, tracked.sourceOptions)
            if (!gps)
                continue
            trackedGPS.setProperty(i, "sourceItem", gps)
            gps.notify.connect(gpsUpdater(i))
        }

        loopBackSources = loopBack.map(connectLoopBack)
        newCatalog()
    }

    function connectLoopBack(entry) {
        if (!entry || !entry.output || !entry.input)
            return null
        var facade = presentation()
        var source = facade ? facade.connect_source_to_sink(entry.output, entry.input) : null
        if (!source)
            return null
        source.input = entry.input
        return source
    }

    function addSystemValues(entries, model, summary, key, format, value) {
        var values = []
        for (var entry of entries) {
            var v = value(entry)
            if (v === undefined)
                continue
            values.push(v)
            model.addOrUpdate(key(entry), {label: format(entry), value: v})
        }
        if (values.length)
            systemInfo.addOrUpdate(summary, {label: summary, type: summary,
                                             value: values.reduce(function(a, b) { return a + b }, 0) / values.length})
    }

    function onSystemStatus(message) {
        if (!message || !message.count("SystemInfo"))
            return
        var info = message.get("SystemInfo")
        // A disk that reports no capacity has no share to show.
        addSystemValues(BaseTypeUtility.iterator(info, "DiskSpaceInfo"), diskSpaceInfo, "Disk",
                        function(disk) { return disk.get("Path") },
                        function(disk) { return disk.get("Path") },
                        function(disk) {
                            var capacity = disk.get("Capacity")
                            return capacity > 0 ? (capacity - disk.get("Available")) / capacity : undefined
                        })
        addSystemValues(BaseTypeUtility.iterator(info, "Cpu"), cpuInfo, "CPU",
                        function(cpu) { return cpu.get("Label") },
                        function(cpu) { return "CPU %1".arg(cpu.get("Label")) },
                        function(cpu) { return cpu.get("Processing") / 100 })
        addSystemValues(BaseTypeUtility.iterator(info, "Gpu"), gpuInfo, "GPU",
                        function(gpu) { return gpu.get("Label") },
                        function(gpu) { return "GPU %1".arg(gpu.get("Label")) },
                        function(gpu) { return gpu.get("Processing") / 100 })
    }

    function onApplicationCommand(message) {
        for (var command of BaseTypeUtility.iterator(message, "Commands")) {
            var ptz = BaseTypeUtility.commands.PTZ.getPtzCommand(command)
            if (!ptz)
                continue
            for (var i = 0; i < ptz.count("ButtonIdPressed"); ++i) {
                var name = ptz.get("ButtonIdPressed", i)
                if (applicationCommandActions.indexOf(name) < 0) {
                    console.warn("RemoteSystemStore: application command '" + name + "' is not an action it may press")
                    continue
                }
                AppActions[name]()
            }
        }
    }

    function gpsUpdater(index) {
        return function(message) {
            for (var coordinate of BaseTypeUtility.iterator(message, "Coordinates")) {
                var geographic = coordinate.get("tavin.pb.container.v1.coordinates.Geographic.coordinate")
                if (!geographic || !geographic.count("X") || !geographic.count("Y") || !geographic.count("Z"))
                    continue
                trackedGPS.setProperty(index, "position",
                                       {x: geographic.get("X"), y: geographic.get("Y"), z: geographic.get("Z")})
                if (geographic.count("Yaw"))
                    trackedGPS.setProperty(index, "heading", geographic.get("Yaw"))
                else if (geographic.count("Heading"))
                    trackedGPS.setProperty(index, "heading", geographic.get("Heading"))
                return
            }
        }
    }

    function sendPtzCommand(command, sink) {
        var facade = presentation()
        if (typeof command === "string") {
            var ptz = BaseTypeUtility.commands.PTZ.addCommand(baseTypeBuilder)
            ptz.add("ButtonIdPressed", command)
            if (facade)
                facade.send_to_sink(baseTypeBuilder, sink)
        } else if (command && typeof command === "object" && typeof command.hasMessage === "function") {
            if (facade)
                facade.send_to_sink(command, sink)
        } else if (command && typeof command === "object") {
            BaseTypeUtility.assign(BaseTypeUtility.commands.PTZ.addCommand(baseTypeBuilder), command)
            if (!facade || !facade.send_to_sink(baseTypeBuilder, sink))
                console.warn("Cannot create PTZ command " + JSON.stringify(command))
        } else {
            console.warn("Cannot create PTZ command " + JSON.stringify(command))
        }
    }

    function rebuildTrackedGps() {
        trackedGPS.clear()
        var map = {}
        var sources = trackedGpsSources || []
        for (var i = 0; i < sources.length; ++i) {
            var entry = Object.assign({position: null, heading: null, sourceOptions: {}}, sources[i])
            entry.source = sources[i].source !== undefined ? sources[i].source : null
            entry.sourceItem = null
            entry.name = getNameSourceQuery(entry.source, ["name", "grabber"])
            if (entry.source)
                map[entry.source] = {index: i}
            trackedGPS.append(entry)
        }
        sourceMap = map
    }

    function rebuildStreams() {
        streamModel.clear()
        var queries = streams || []
        for (var i = 0; i < queries.length; ++i)
            streamModel.append({metadata: {name: getNameSourceQuery(queries[i])}, stream: queries[i], videoitem: null})
    }

    function stepScene(step) {
        if (lockCurrentScene || videoSourcesCount <= 0)
            return
        var next = currentScene + step
        if (next >= videoSourcesCount)
            next = 0
        else if (next < 0)
            next = videoSourcesCount - 1
        currentScene = next
    }

    onTrackedGpsSourcesChanged: rebuildTrackedGps()
    onStreamsChanged: rebuildStreams()
    onScenesChanged: currentScene = videoSourcesCount > 0 ? 0 : -1
    onCamerasArrayChanged: AppActions.bindSources()
    onPipelineStateChanged: {
        if (!recordingLocationOpen)
            return
        if (pipelineState === "INITIALIZED")
            AppActions.remoteSystemCommand("START_PIPELINE")
        else if (pipelineState === "RUNNING")
            AppActions.configSetPlayblackMode(true)
    }

    Component.onCompleted: {
        rebuildTrackedGps()
        rebuildStreams()
    }

    Filter {
        type: ActionTypes.remoteSystemCommand
        onDispatched: if (store.pipelineCommands.indexOf(message.command) >= 0) store.settingRecordingState = true
    }
    Filter {
        type: ActionTypes.startStopRecording
        onDispatched: AppActions.remoteSystemCommand(store.isRecording ? "STOP_RECORDING" : "START_RECORDING")
    }
    Filter {
        type: ActionTypes.openVideoSourceWindow
        onDispatched: {
            var scene = store.scenes && message.videoSourceIndex >= 0 && message.videoSourceIndex < store.scenesCount
                    ? store.scenes.get(message.videoSourceIndex) : null
            if (scene)
                store.videoSourceWindows.append({scene: scene})
        }
    }
    Filter {
        type: ActionTypes.closeVideoSourceWindow
        onDispatched: if (message.windowIndex >= 0 && message.windowIndex < store.videoSourceWindows.count)
                          store.videoSourceWindows.remove(message.windowIndex)
    }
    Filter {
        type: ActionTypes.nextScene
        onDispatched: store.stepScene(1)
    }
    Filter {
        type: ActionTypes.previousScene
        onDispatched: store.stepScene(-1)
    }
    Filter {
        type: ActionTypes.setCurrentScene
        onDispatched: {
            if (store.lockCurrentScene)
                return
            var index = message.index
            store.currentScene = index >= 0 && index < store.videoSourcesCount ? index : -1
        }
    }
    Filter {
        type: ActionTypes.configSetPlayblackMode
        onDispatched: AppActions.ptzCommand(message.playback ? store.playbackModeButtonId : store.liveModeButtonId,
                                            store.presentationCommandSink)
    }
    Filter {
        type: ActionTypes.addLoopbackConnection
        onDispatched: {
            var entries = store.loopBack.slice()
            var sources = store.loopBackSources.slice()
            entries.push(message.entry)
            sources.push(store.connectLoopBack(message.entry))
            store.loopBack = entries
            store.loopBackSources = sources
        }
    }
    Filter {
        type: ActionTypes.updateLoopbackConnection
        onDispatched: {
            var index = message.index
            if (index < 0 || index >= store.loopBack.length)
                return
            var entries = store.loopBack.slice()
            var sources = store.loopBackSources.slice()
            var old = sources[index]
            if (old)
                old.enabled = false
            entries[index] = message.entry
            sources[index] = store.connectLoopBack(message.entry)
            store.loopBack = entries
            store.loopBackSources = sources
        }
    }
    Filter {
        type: ActionTypes.removeLoopbackConnection
        onDispatched: {
            if (message.index === undefined || message.index < 0 || message.index >= store.loopBack.length)
                return
            var entries = store.loopBack.slice()
            var sources = store.loopBackSources.slice()
            var old = sources[message.index]
            if (old)
                old.enabled = false
            entries.splice(message.index, 1)
            sources.splice(message.index, 1)
            store.loopBack = entries
            store.loopBackSources = sources
        }
    }
    Filter {
        type: ActionTypes.ptzCommand
        onDispatched: store.sendPtzCommand(message.command, message.sink)
    }
    Filter {
        type: ActionTypes.controlMessage
        onDispatched: store.applyControlMessage(message)
    }
    Filter {
        type: ActionTypes.log
        onDispatched: {
            var item = {message: message.message, severity: message.severity}
            store.notifications.append(item)
            AppActions.notification(item)
        }
    }

    readonly property Settings persister: Settings {
        fileUrl: typeof tavinApplicationDataRoot !== "undefined"
                 ? Utility.settingsFileUrl(tavinApplicationDataRoot, "settings_remote.json") : ""
        settings: ({
            presentationCommandSink: store.presentationCommandSink,
            systemStatusSource: store.systemStatusSource,
            trackedGpsSources: store.trackedGpsSources,
            playbackModeButtonId: store.playbackModeButtonId,
            liveModeButtonId: store.liveModeButtonId,
            cameraControllers: store.cameraControllers,
            ptzCommandSink: store.ptzCommandSink,
            ptzCommands: store.ptzCommands,
            ptzViewpointsCommands: store.ptzViewpointsCommands,
            ptzSensitivityCommands: store.ptzSensitivityCommands,
            applicationCommandSource: store.applicationCommandSource,
            loopBack: store.loopBack,
            sceneCameraStartupDelay: store.sceneCameraStartupDelay,
            useOneDecoderPerCamera: store.useOneDecoderPerCamera,
            falseColoringCameras: store.falseColoringCameras,
            falseColoringSettings: store.falseColoringSettings,
            startup: true,
            streams: store.streams
        })
        onLoaded: if (key !== "startup" && key in store) store[key] = value
    }
}
