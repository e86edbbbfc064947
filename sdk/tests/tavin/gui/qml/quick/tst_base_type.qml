// The QML side of the message wrappers: a "Base_type" built by field name
// and read back, with the same rows as the wrappers' native tests.
import QtQuick 2.12
import QtTest 1.2
import Tavin 1.0

TestCase {
    name: "BaseType"

    readonly property string timeExtension: "tavin.pb.container.v1.coordinates.Time.coordinate"

    Base_type { id: base }

    function init() {
        base.create()
        base.set("SourceId", "cam \u00e9")
        var s = base.add("Sensors")
        s.set("Name", "temp")
        s.set("Structure", 1)
        s.add("IntValue", 1)
        s.add("IntValue", -2)
        s.add("IntValue", 3)
        s.add("LongValue", -9007199254740992)
        s.add("UnsignedLongValue", 9007199254740992)
        s.add("UnsignedIntValue", 4294967295)
        s.add("DoubleValue", 2.5)
        s.add("FloatValue", 0.25)
        s.add("StrValue", "a")
        s.add("StrValue", "\u00fc")
        base.add("Data").set("Buffer", "abc")
        var c = base.add("Coordinates")
        c.set("MyType", 101)
        c.set("SystemCoordinate", true)
        var t = c.get(timeExtension)
        t.set("Source", 1)
        t.set("Stamp", 1700000000123456)
        t.set("Format", 1)
    }

    function at(path) {
        var w = base
        for (var i = 0; i < path.length; ++i)
            w = w.get(path[i][0], path[i][1])
        return w
    }

    function test_get_data() {
        return [
            { tag: "string", path: [], field: "SourceId", index: 0, expected: "cam \u00e9" },
            { tag: "repeated int32, last", path: [["Sensors", 0]], field: "IntValue", index: 2, expected: 3 },
            { tag: "past the end", path: [["Sensors", 0]], field: "IntValue", index: 3, expected: undefined },
            { tag: "int64", path: [["Sensors", 0]], field: "LongValue", index: 0, expected: -9007199254740992 },
            { tag: "uint64", path: [["Sensors", 0]], field: "UnsignedLongValue", index: 0, expected: 9007199254740992 },
            { tag: "uint32", path: [["Sensors", 0]], field: "UnsignedIntValue", index: 0, expected: 4294967295 },
            { tag: "double", path: [["Sensors", 0]], field: "DoubleValue", index: 0, expected: 2.5 },
            { tag: "float", path: [["Sensors", 0]], field: "FloatValue", index: 0, expected: 0.25 },
            { tag: "enum", path: [["Sensors", 0]], field: "Structure", index: 0, expected: 1 },
            { tag: "repeated string", path: [["Sensors", 0]], field: "StrValue", index: 1, expected: "\u00fc" },
            { tag: "bytes", path: [["Data", 0]], field: "Buffer", index: 0, expected: "abc" },
            { tag: "bool", path: [["Coordinates", 0]], field: "SystemCoordinate", index: 0, expected: true },
            { tag: "extension", path: [["Coordinates", 0], [timeExtension, 0]], field: "Stamp", index: 0,
              expected: 1700000000123456 },
            { tag: "unknown", path: [], field: "Nope", index: 0, expected: undefined }
        ]
    }

    function test_get(row) {
        var value = at(row.path).get(row.field, row.index)
        if (row.expected === undefined)
            verify(value === undefined, row.tag + ": " + value)
        else
            compare(value, row.expected)
    }

    function test_count_data() {
        return [
            { tag: "repeated", path: [["Sensors", 0]], field: "IntValue", expected: 3 },
            { tag: "present", path: [], field: "SourceId", expected: 1 },
            { tag: "absent", path: [["Sensors", 0]], field: "Units", expected: 0 },
            { tag: "extension", path: [["Coordinates", 0]], field: timeExtension, expected: 1 },
            { tag: "unknown", path: [], field: "Nope", expected: 0 }
        ]
    }

    function test_count(row) {
        compare(at(row.path).count(row.field), row.expected)
    }

    function test_set_data() {
        return [
            { tag: "element", field: "IntValue", value: 9, index: 1, read: 1, expected: 9, count: 3 },
            { tag: "past the end", field: "IntValue", value: 9, index: 3, read: 3, expected: undefined, count: 3 },
            { tag: "not a number", field: "IntValue", value: "abc", index: 0, read: 0, expected: 1, count: 3 },
            { tag: "enum in range", field: "Structure", value: 2, index: 0, read: 0, expected: 2, count: 1 },
            { tag: "enum out of range", field: "Structure", value: 99, index: 0, read: 0, expected: 1, count: 1 },
            { tag: "string", field: "Name", value: "x", index: 0, read: 0, expected: "x", count: 1 }
        ]
    }

    function test_set(row) {
        var s = base.get("Sensors", 0)
        s.set(row.field, row.value, row.index)
        compare(s.count(row.field), row.count)
        var value = s.get(row.field, row.read)
        if (row.expected === undefined)
            verify(value === undefined)
        else
            compare(value, row.expected)
    }

    function test_extension_is_not_set_by_name() {
        var c = base.get("Coordinates", 0)
        c.set(timeExtension, 5)
        compare(c.get(timeExtension).get("Stamp"), 1700000000123456)
    }

    function test_add() {
        var s = base.add("Sensors")
        compare(base.count("Sensors"), 2)
        s.add("IntValue", 7)
        compare(base.get("Sensors", 1).get("IntValue", 0), 7)
        s.add("Structure", 1)
        compare(s.count("Structure"), 0)
        verify(base.add("SourceId") === undefined)
    }

    function test_unset_sub_message_made_by_get() {
        var s = base.get("Sensors", 0)
        verify(base.toJson().indexOf("\"Units\"") === -1)
        var units = s.get("Units")
        verify(units !== undefined && units !== null)
        compare(s.count("Units"), 1)
        verify(base.toJson().indexOf("\"Units\"") !== -1)
    }

    function test_clear_and_create() {
        verify(base.hasMessage())
        base.clear()
        verify(!base.hasMessage())
        compare(base.toJson(), "null")
        compare(base.count("SourceId"), 0)
        base.create()
        verify(base.hasMessage())
        compare(base.toJson(), "{}")
    }

    function test_json_form() {
        var parsed = JSON.parse(base.toJson())
        compare(parsed.SourceId, "cam \u00e9")
        compare(parsed.Sensors[0].IntValue, [1, -2, 3])
        compare(parsed.Coordinates[0][timeExtension].Stamp, 1700000000123456)
        compare(parsed.Data[0].Buffer, "YWJj")
    }
}
