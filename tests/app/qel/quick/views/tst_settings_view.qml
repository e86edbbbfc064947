import QtQuick 2.12
import QtQuick.Controls 2.5
import QtTest 1.2
import QuickFlux 1.1
import "qrc:/qf/actions"
import "qrc:/qf/stores"

Item {
    id: root
    width: 1000
    height: 700

    property var dispatched: []
    readonly property var remote: MainStore.remoteSystemStore

    Connections {
        target: AppDispatcher
        function onDispatched(type, message) {
            if (type.indexOf("Loopback") >= 0)
                root.dispatched.push({type: type, message: JSON.parse(JSON.stringify(message))})
        }
    }
    Loader {
        id: loader
        anchors.fill: parent
        source: "qrc:/views/Settings.qml"
    }
    Component {
        id: sourceComponent
        QtObject { property bool enabled: true }
    }

    TestCase {
        name: "SettingsView"
        when: windowShown && loader.status === Loader.Ready

        readonly property var view: loader.item

        function findByName(item, name) {
            if (item.objectName === name)
                return item
            var children = item.children
            for (var i = 0; i < children.length; ++i) {
                var found = findByName(children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function findByText(item, text) {
            if (item.text === text && item.visible)
                return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = findByText(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        // Sections in the order of their first registry entry, drawn in
        // that order from the top.
        function test_1_sections_in_registry_order() {
            var expected = []
            for (var i = 0; i < MainStore.settings.count; ++i)
                if (expected.indexOf(MainStore.settings.get(i).section) < 0)
                    expected.push(MainStore.settings.get(i).section)
            compare(view.sections, expected)
            compare(expected.slice(0, 4), ["Map", "E-mail", "Report", "Printing"])
            var lastY = -1
            for (var s = 0; s < expected.length; ++s) {
                var header = findByName(view, "section:" + expected[s])
                verify(header, expected[s])
                verify(header.y > lastY, expected[s] + " below the previous section")
                lastY = header.y
            }
        }

        // A switch changes the store at once; its file follows 2 s later.
        function test_2_change_writes_store_and_file() {
            var control = findByName(view, "setting:offline")
            verify(control && control.item)
            var sw = null
            for (var i = 0; i < control.item.children.length; ++i)
                if (control.item.children[i].position !== undefined)
                    sw = control.item.children[i]
            verify(sw, "switch")
            verify(MainStore.mapStore.offline)
            mouseClick(sw)
            compare(MainStore.mapStore.offline, false)
            compare(MainStore.settings.get(MainStore.settings.idToIndex("offline")).value, false)
            var changed = Date.now()
            var file = tavinApplicationDataRoot + "/map_settings.json"
            tryVerify(function() { var t = Fixture.readFile(file); return t && JSON.parse(t).offline === false }, 10000)
            verify(Date.now() - changed >= 1500, "written " + (Date.now() - changed) + " ms after the change")
            MainStore.mapStore.offline = true
        }

        function test_3_loopback_rows_and_dialog() {
            remote.outputs.clear()
            remote.outputs.append({name: "?sink=a"})
            remote.outputs.append({name: "?sink=b"})
            remote.inputs.clear()
            remote.inputs.append({name: "in1"})
            remote.inputs.append({name: "in2"})
            var on = sourceComponent.createObject(root, {enabled: true})
            var off = sourceComponent.createObject(root, {enabled: false})
            remote.loopBackSources = [on, off, null]
            remote.loopBack = [{output: "?sink=a", input: "in1"}, {output: "?sink=b", input: "in2", isAudio: true},
                               {output: "?sink=c", input: "in3"}]
            mouseClick(view.tabBar.itemAt(1))
            tryCompare(view.swipe, "currentIndex", 1)
            // The page has slid in.
            tryVerify(function() { return Math.abs(view.loopbackList.mapToItem(root, 0, 0).x - 8) < 1 }, 5000)
            var list = view.loopbackList
            tryCompare(list, "count", 3)
            var rows = []
            for (var i = 0; i < 3; ++i) {
                list.currentIndex = i
                rows.push(list.currentItem)
            }
            compare(rows.map(function(r) { return r.toggle.text }), ["Connected", "Disabled", "Not connected"])
            compare(rows.map(function(r) { return r.toggle.enabled }), [true, true, false])
            mouseClick(rows[1].toggle)
            compare(off.enabled, true)
            compare(rows[1].toggle.text, "Connected")
            // The disabled toggle takes no click: it reaches the row, which
            // opens its dialog; Cancel there changes nothing.
            var dialog = view.connectionDialog
            mouseClick(rows[2].toggle)
            tryCompare(dialog, "opened", true)
            compare(dialog.entryIndex, 2)
            dialog.reject()
            tryCompare(dialog, "visible", false)
            compare(root.dispatched.length, 0)
            compare(remote.loopBackSources[2], null)

            mouseClick(rows[0], 10, 10)
            tryCompare(dialog, "opened", true)
            compare(dialog.outputChooser.currentText, "?sink=a")
            compare(dialog.inputChooser.currentText, "in1")
            dialog.reject()
            tryCompare(dialog, "visible", false)
            compare(root.dispatched.length, 0)

            // OK on an existing row updates it with the chosen values.
            mouseClick(rows[0], 10, 10)
            tryCompare(dialog, "opened", true)
            dialog.inputChooser.currentIndex = 1
            mouseClick(dialog.audio)
            dialog.accept()
            compare(root.dispatched.length, 1)
            compare(root.dispatched[0].type, "updateLoopbackConnection")
            compare(root.dispatched[0].message, {index: 0, entry: {output: "?sink=a", input: "in2", isAudio: true}})
            tryCompare(dialog, "visible", false)

            // "Delete" removes the row without asking.
            root.dispatched = []
            list.currentIndex = 1
            mouseClick(list.currentItem, 10, 10)
            tryCompare(dialog, "opened", true)
            var del = findByName(dialog.footer, "delete")
            verify(del && del.visible)
            mouseClick(del)
            tryCompare(dialog, "visible", false)
            compare(root.dispatched.length, 1)
            compare(root.dispatched[0].type, "removeLoopbackConnection")
            compare(root.dispatched[0].message.index, 1)
            compare(remote.loopBack.length, 2)

            // A new connection: empty choosers, no "Delete", OK adds it.
            root.dispatched = []
            mouseClick(findByName(view, "newLoopback"))
            tryCompare(dialog, "opened", true)
            compare(dialog.outputChooser.currentIndex, -1)
            verify(!findByName(dialog.footer, "delete").visible)
            dialog.outputChooser.currentIndex = 1
            dialog.inputChooser.currentIndex = 0
            dialog.accept()
            compare(root.dispatched[0].type, "addLoopbackConnection")
            compare(root.dispatched[0].message.entry, {output: "?sink=b", input: "in1", isAudio: false})

            var done = false
            view.grabToImage(function(r) { r.saveToFile(screenshotDir + "/settings_loopback.png"); done = true })
            tryVerify(function() { return done }, 5000)
        }
    }
}
