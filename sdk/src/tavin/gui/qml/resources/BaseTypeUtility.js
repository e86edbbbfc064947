// Builders and readers of base-type messages through the message wrappers
// (get, count, set, add, create), and the schema's enumerations by name.
.pragma library
.import "qrc:/Utility.js" as Utility

var UnitType = Object.freeze({
    UNKNOWN_UNITTYPE: 0, Unknown: 1, Degree: 2, Radian: 3, Celcius: 4, Normalized: 5, Degree_sec: 22,
    Radian_sec: 23, g: 24, G: 25, Percentage: 26, V: 27, W: 28, A: 29, b: 30, Quaternion: 31, mm: 32, m: 33,
    km: 34, m_sec: 39, kmph: 40, bpm: 41, px: 42, uSec: 50, kg: 51, mBar: 52, rpm: 53, MHz: 54, GB: 55
})

var coordinate = Object.freeze({
    Type: Object.freeze({UNKNOWN_COORDINATETYPE: 1, Geographic: 100, Time: 101})
})

var sensor = Object.freeze({
    DataType: Object.freeze({
        UNKNOWN_DATATYPE: 0, STRING: 1, INTEGER: 2, DOUBLE: 3, FLOAT: 4, LONG: 5, UNSIGNED_INTEGER: 6,
        UNSIGNED_LONG: 7
    }),
    getValue: getSensorValue
})

var ptzExtension = "tavin.pb.container.v1.commands.PTZ.ptzCommand"

var commands = Object.freeze({
    Type: Object.freeze({UNKNOWN_COMMANDTYPE: 1, PTZ: 100, SERIAL: 101}),
    PTZ: Object.freeze({
        OrientationType: Object.freeze({
            UNKNOWN_Orientation: 1, LEFT: 2, RIGHT: 3, UP: 4, DOWN: 5, ROLL: 6, PITCH: 7, YAW: 8,
            SENSITIVITY_X: 9, SENSITIVITY_Y: 10, INVERTED_X: 11, INVERTED_Y: 12, FLIP_Y: 13
        }),
        ActionType: Object.freeze({
            UNKNOWN_ACTIONTYPE: 1, FOCUS_FAR: 2, FOCUS_NEAR: 3, ZOOM_WIDE: 4, ZOOM_TELE: 5, IRIS_OPEN: 6,
            IRIS_CLOSE: 7, FOCUS_SENSITIVITY: 8, ZOOM_SENSITIVITY: 9, IRIS_SENSITIVITY: 10, FOCUS: 11,
            FOCUS_AUTO: 12, FOCUS_STEP: 13, ZOOM: 14
        }),
        OffsetType: Object.freeze({UNKNOWN_OFFSETTYPE: 1, RELATIVE_OFFSET: 2, ABSOLUTE_OFFSET: 3}),
        addCommand: addPtzCommand,
        getPtzCommand: getPtzCommand,
        addOrientation: addOrientation,
        addLensAction: addLensAction
    })
})

var iterator = Utility.iterator
var filter = Utility.filter
var map = Utility.map

function get(message) {
    var value = message
    for (var i = 1; i < arguments.length; ++i) {
        if (!value)
            return value
        value = value.get(arguments[i])
    }
    return value
}

function isPlainObject(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value) && !(value instanceof Date)
}

function assign(message, object) {
    for (var key in object) {
        if (!object.hasOwnProperty(key))
            continue
        var value = object[key]
        if (Array.isArray(value)) {
            for (var i = 0; i < value.length; ++i) {
                if (isPlainObject(value[i]))
                    assign(message.add(key), value[i])
                else
                    message.add(key, value[i])
            }
            // Changes nothing for sub-messages or values the field cannot take.
            message.set(key, value)
        } else if (isPlainObject(value)) {
            assign(message.get(key), value)
        } else {
            message.set(key, value)
        }
    }
    return message
}

var valueFields = ["", "StrValue", "IntValue", "DoubleValue", "FloatValue", "LongValue", "UnsignedIntValue",
                   "UnsignedLongValue"]

function getSensorValue(sensorMessage, index) {
    var field = valueFields[sensorMessage.get("Data")]
    return field ? sensorMessage.get(field, index || 0) : null
}

function addPtzCommand(baseType) {
    baseType.create()
    baseType.set("SourceId", "QEL PTZ Controller")
    var command = baseType.add("Commands")
    command.set("MyType", commands.Type.PTZ)
    return command.get(ptzExtension)
}

function getPtzCommand(command) {
    return command && command.get("MyType") === commands.Type.PTZ ? command.get(ptzExtension) : null
}

function addOrientation(ptz, direction, magnitude, units, offset) {
    var orientation = ptz.add("Orientation")
    orientation.set("MyOrientation", direction)
    orientation.set("Quantity", magnitude)
    orientation.set("Offset", offset !== undefined ? offset : commands.PTZ.OffsetType.RELATIVE_OFFSET)
    orientation.get("Units").set("UnitValue", units !== undefined ? units : UnitType.Normalized)
    return orientation
}

function addLensAction(ptz, action) {
    var lens = ptz.add("Lens")
    lens.set("Action", action)
    lens.set("Offset", commands.PTZ.OffsetType.RELATIVE_OFFSET)
    lens.get("Units").set("UnitValue", UnitType.Normalized)
    return lens
}

function hasUnit(message, unit) {
    var units = message ? message.get("Units") : null
    return !!units && units.get("UnitValue") === unit
}

function isNormalized(message) { return hasUnit(message, UnitType.Normalized) }
function isRadian(message) { return hasUnit(message, UnitType.Radian) }
function isDegree(message) { return hasUnit(message, UnitType.Degree) }
