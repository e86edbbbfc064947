// The registry of editable settings against a store: edits reach the store,
// the store's own changes reach the entry, and bad registrations are
// ignored.
import QtQuick 2.12
import QtTest 1.2
import "qrc:/qf/stores"

TestCase {
    name: "SettingsRegistry"

    QtObject {
        id: store
        property bool nightMode: false
        property int trackingZoom: 12
        onNightModeChanged: registry.onChanged("nightMode", nightMode)
    }

    SettingsRegistry { id: registry }

    function init() {
        registry.clear()
        registry.indices = {}
        store.nightMode = false
        registry.registerProperty({section: "Application", store: store, property: "nightMode",
                                   name: "Night mode", type: "bool", description: "Enable/disable night mode."})
        registry.registerProperty({section: "Map", store: store, property: "trackingZoom",
                                   name: "Tracking zoom level", type: "number", from: 0, to: 24, description: ""})
    }

    function test_registration_data() {
        return [
            {tag: "second of one name", entry: {store: store, property: "nightMode", name: "again", type: "bool"}},
            {tag: "missing property", entry: {store: store, property: "noSuchProperty", name: "x", type: "bool"}},
        ]
    }

    function test_registration(data) {
        registry.registerProperty(data.entry)
        compare(registry.count, 2)
        compare(registry.get(0).name, "Night mode")
        compare(registry.idToIndex("noSuchProperty"), -1)
    }

    function test_entriesKeepTheirOrderAndValue() {
        compare(registry.idToIndex("nightMode"), 0)
        compare(registry.idToIndex("trackingZoom"), 1)
        compare(registry.get(1).value, 12)
        compare(registry.get(1).to, 24)
    }

    function test_setValueWritesTheStore() {
        registry.setValue(registry.idToIndex("nightMode"), true)
        compare(store.nightMode, true)
        compare(registry.get(0).value, true)
        registry.setValue(1, 3)
        compare(store.trackingZoom, 3)
    }

    function test_storeChangeReachesTheEntry() {
        store.nightMode = true
        compare(registry.get(0).value, true)
        registry.onChanged("unregistered", 5)
        compare(registry.count, 2)
    }
}
