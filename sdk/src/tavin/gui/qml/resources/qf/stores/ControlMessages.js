// Names and numbers of the control protocol, for the stores that read
// control messages. Each bijection answers both the number of a name and
// the name of a number.
.pragma library
.import "qrc:/Utility.js" as Utility

function makeBijection(table) {
    var keys = Object.keys(table)
    for (var i = 0; i < keys.length; ++i)
        table[table[keys[i]]] = keys[i]
    return Object.freeze(table)
}

var MessageType = makeBijection({
    START_PIPELINE: 50, SET_PIPELINE: 51, LIST_GRABBER_PLUGINS: 52, STOP_PIPELINE: 53, DISCOVER_DEVICES: 54,
    LIST_PIPELINE_COMPONENTS: 55, GET_OUTPUT_CATALOG: 56, GET_RUNNING_STATE: 57, PING: 58,
    LIST_COMPONENT_INSTANCES: 59, LIST_GRABBER_INSTANCES: 60, GET_COMPONENT_PROPERTY_VALUES: 61,
    SET_COMPONENT_PROPERTY_VALUE: 62, START_RECORDING: 63, STOP_RECORDING: 64, PAUSE_RECORDING: 65,
    LIST_DIRECTORY_CONTENTS: 66, CREATE_DIRECTORY: 67, SET_RECORDING_NAME: 68, GET_RECORDING_NAME: 69,
    AUTO_CALIBRATE: 70, DELETE_PATH: 71, RENAME_PATH: 72, GET_GRABBER_PROPERTY_VALUES: 73,
    SET_GRABBER_PROPERTY_VALUE: 74, GET_PROPERTY_VALUE_SUGGESTIONS: 75, GET_PIPELINE: 76,
    GET_CONNECTION_STATISTICS: 77, TOGGLE_DAY_NIGHT: 78, DISCOVER_SYSTEMS: 79, LOAD_COMPONENTS: 81,
    GET_DATA_CONTENT: 83, SET_DATA_CONTENT: 84, GET_SYSTEM_CATALOG: 85
})

var EventType = makeBijection({
    NEW_PIPELINE_STATE: 50, SHUTTING_DOWN: 51, DISCOVERED_DEVICE: 52, LOG_MESSAGE: 53, DISCOVERED_SYSTEM: 54,
    CONNECTION_STATE: 56, DATA_CONTENT_UPDATE: 57, COMPONENT_PROPERTIES_LOADED: 58
})

// Event type number → the event's payload field in EventBase.
var EventField = Object.freeze({
    50: "NewPipelineStateEvent", 51: "ShuttingDownEvent", 52: "DiscoveredDeviceEvent", 53: "LogMessageEvent",
    54: "DiscoveredSystemEvent", 56: "ConnectionStateEvent", 57: "DataContentUpdateEvent",
    58: "ComponentPropertiesLoadedEvent"
})

// LOST is the protocol's fourth state: a connection that was up and broke.
var ConnectionState = makeBijection({DISCONNECTED: 0, CONNECTING: 1, CONNECTED: 2, LOST: 3})
var PipelineState = makeBijection({NO_PIPELINE: 0, RUNNING: 1, INITIALIZED: 2, STOPPED: 3})
var RecordingState = makeBijection({NO_PIPELINE: 0, RUNNING: 1, PAUSED: 2, STOPPED: 3})
var Severity = makeBijection({DEBUG: 0, INFO: 1, WARNING: 2, ERROR: 3, FATAL: 4})

function getEventByType(event) {
    if (!event)
        return undefined
    var field = EventField[event.get("Type")]
    return field ? event.get(field) : undefined
}

var iterator = Utility.iterator
var filter = Utility.filter
var map = Utility.map
