// The script libraries and list models: protocol bijections, event and
// field readers, message builders on a real Base_type, and the keyed and
// filtering models.
import QtQuick 2.12
import QtQml.Models 2.12
import QtTest 1.2
import Tavin 1.0
import "qrc:/models"
import "qrc:/qf/stores/ControlMessages.js" as CM
import "qrc:/BaseTypeUtility.js" as BTU
import "qrc:/Utility.js" as Utility

TestCase {
    name: "ScriptLibraries"

    Base_type { id: base }

    function test_bijections_data() {
        return [
            {tag: "ConnectionState 2", table: CM.ConnectionState, key: 2, value: "CONNECTED"},
            {tag: "ConnectionState CONNECTED", table: CM.ConnectionState, key: "CONNECTED", value: 2},
            {tag: "ConnectionState 3", table: CM.ConnectionState, key: 3, value: "LOST"},
            {tag: "ConnectionState LOST", table: CM.ConnectionState, key: "LOST", value: 3},
            {tag: "PipelineState 2", table: CM.PipelineState, key: 2, value: "INITIALIZED"},
            {tag: "RecordingState PAUSED", table: CM.RecordingState, key: "PAUSED", value: 2},
            {tag: "MessageType 85", table: CM.MessageType, key: 85, value: "GET_SYSTEM_CATALOG"},
            {tag: "EventType LOG_MESSAGE", table: CM.EventType, key: "LOG_MESSAGE", value: 53},
            {tag: "Severity 4", table: CM.Severity, key: 4, value: "FATAL"},
        ]
    }

    function test_bijections(data) {
        compare(data.table[data.key], data.value)
        verify(Object.isFrozen(data.table))
    }

    function fakeEvent(type, fields) {
        return {get: function(name) { return name === "Type" ? type : fields[name] }}
    }

    function test_getEventByType() {
        compare(CM.getEventByType(fakeEvent(53, {LogMessageEvent: "log"})), "log")
        compare(CM.getEventByType(fakeEvent(55, {})), undefined)
        compare(CM.getEventByType(null), undefined)
    }

    function test_iteratorSkipsEmptyEntries() {
        base.create()
        var sensor = base.add("Sensors")
        sensor.add("StrValue", "a")
        sensor.add("StrValue", "")
        sensor.add("StrValue", "b")
        compare(Array.from(CM.iterator(sensor, "StrValue")), ["a", "b"])
        compare(Array.from(BTU.map(BTU.filter(BTU.iterator(sensor, "StrValue"), function(s) { return s !== "a" }),
                                   function(s) { return s + "!" })), ["b!"])
        compare(Array.from(CM.iterator(null, "StrValue")), [])
    }

    function test_getValueByDataType_data() {
        return [
            {tag: "STRING", type: 1, field: "StrValue", value: "x"},
            {tag: "INTEGER", type: 2, field: "IntValue", value: -4},
            {tag: "DOUBLE", type: 3, field: "DoubleValue", value: 2.5},
            {tag: "FLOAT", type: 4, field: "FloatValue", value: 0.25},
            {tag: "LONG", type: 5, field: "LongValue", value: 1234567},
            {tag: "UNSIGNED_INTEGER", type: 6, field: "UnsignedIntValue", value: 7},
            {tag: "UNSIGNED_LONG", type: 7, field: "UnsignedLongValue", value: 8},
            {tag: "UNKNOWN_DATATYPE", type: 0, field: "IntValue", value: null},
        ]
    }

    function test_getValueByDataType(data) {
        base.create()
        var sensor = base.add("Sensors")
        sensor.set("Data", data.type)
        sensor.add(data.field, 0)
        sensor.add(data.field, data.value === null ? 1 : data.value)
        compare(BTU.sensor.getValue(sensor, 1), data.value)
    }

    function test_ptzHelpers() {
        var ptz = BTU.commands.PTZ.addCommand(base)
        compare(base.get("SourceId"), "QEL PTZ Controller")
        compare(BTU.get(base, "Commands", "MyType"), 100)
        compare(BTU.commands.PTZ.getPtzCommand(base.get("Commands")).count("Lens"), 0)
        var lens = BTU.commands.PTZ.addLensAction(ptz, BTU.commands.PTZ.ActionType.ZOOM_TELE)
        verify(BTU.isNormalized(lens))
        verify(!BTU.isDegree(lens))
        var o = BTU.commands.PTZ.addOrientation(ptz, BTU.commands.PTZ.OrientationType.YAW, 10, BTU.UnitType.Degree)
        verify(BTU.isDegree(o))
        compare(o.get("Offset"), 2)
        verify(!BTU.isRadian(null))
    }

    MapListModel { id: mapModel }

    function test_mapListModel() {
        mapModel.clear()
        mapModel.addOrUpdate("a", {v: 1})
        mapModel.addOrUpdate("b", {v: 2})
        mapModel.addOrUpdate("a", {v: 3})
        compare(mapModel.count, 2)
        compare(mapModel.getByKey("a").v, 3)
        mapModel.addOrUpdate("c", {v: 4})
        mapModel.remove(0)
        compare(mapModel.keys, ["b", "c"])
        compare(mapModel.getByKey("c").v, 4)
        verify(!mapModel.has("a"))
        mapModel.clear()
        verify(!mapModel.has("b"))
        mapModel.addOrUpdate("b", {v: 5})
        compare(mapModel.keyToIndex.b, 0)
        compare(mapModel.get(0).v, 5)
    }

    ListModel {
        id: numbers
        ListElement { n: 1 }
        ListElement { n: 2 }
        ListElement { n: 3 }
    }

    FilterDelegateModel {
        id: filtered
        model: numbers
        delegate: Item {}
        filter: function(data) { return data.n % 2 === 1 }
    }

    function test_filterDelegateModel() {
        compare(filtered.items.count, 2)
        numbers.append({n: 5})
        numbers.append({n: 6})
        compare(filtered.items.count, 3)
        filtered.filter = function(data) { return data.n > 2 }
        filtered.update()
        compare(filtered.items.count, 3)
        compare(filtered.items.get(0).model.n, 3)
        numbers.remove(3, 2)
        filtered.filter = function(data) { return true }
    }

    function test_arrayProxy() {
        var proxy = Utility.createModelArrayProxy(numbers)
        compare(proxy.length, 3)
        compare(proxy[1].n, 2)
        var seen = []
        var found = proxy.find(function(row) { seen.push(row.n); return row.n === 2 })
        compare(found.n, 2)
        compare(seen, [1, 2])
        verify(proxy instanceof Array)
        compare(proxy.count, 3)
        // Rows added later are seen too.
        numbers.append({n: 4})
        compare(proxy.map(function(row) { return row.n }), [1, 2, 3, 4])
        compare(proxy[3].n, 4)
        numbers.remove(3)
    }

    function test_settingsFileUrl() {
        compare(Utility.settingsFileUrl("/home/op/.local/share/Qelvane", "ui.json"),
                "file:///home/op/.local/share/Qelvane/ui.json")
        compare(Utility.settingsFileUrl("C:/Users/op/AppData/Roaming/Qelvane", "ui.json"),
                "file:///C:/Users/op/AppData/Roaming/Qelvane/ui.json")
    }
}
