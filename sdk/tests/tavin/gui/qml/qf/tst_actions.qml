// The action vocabulary: key table, creator messages through the
// dispatcher, the shortcut table and the categorised list of commands.
import QtQuick 2.12
import QtTest 1.2
import QuickFlux 1.1
import "qrc:/qf/actions"
import "qrc:/qf/stores"

TestCase {
    name: "Actions"

    property var received: []

    Connections {
        target: AppDispatcher
        function onDispatched(type, message) { received.push({type: type, message: message}) }
    }

    function init() { received = [] }

    function test_keyTableNamesTheFilteredActions() {
        var names = ["startApp", "quitApp", "controlMessage", "configSetPlayblackMode", "archiveReport",
                     "notification", "takeScreenshot", "bindSources"]
        for (var i = 0; i < names.length; ++i)
            compare(ActionTypes[names[i]], names[i])
        // Declared but filtered by nobody.
        compare(ActionTypes.setFov, undefined)
    }

    function test_creatorMessages_data() {
        return [
            {tag: "configSetNightMode", call: function() { AppActions.configSetNightMode(false) },
             expected: {enabled: false}},
            {tag: "presentationCommand", call: function() { AppActions.presentationCommand("seek", {t: 3}) },
             expected: {command: "seek", data: {t: 3}}},
            {tag: "updateLoopbackConnection", call: function() { AppActions.updateLoopbackConnection(2, "x") },
             expected: {index: 2, entry: "x"}},
            {tag: "play", call: function() { AppActions.play() }, expected: {}},
        ]
    }

    function test_creatorMessages(data) {
        data.call()
        compare(received.length, 1)
        compare(received[0].type, data.tag)
        compare(JSON.stringify(received[0].message), JSON.stringify(data.expected))
    }

    function test_shortcuts_data() {
        return [
            {tag: "windowSwitcher", shortcut: "Ctrl+`", text: "Window switcher"},
            {tag: "layout1", shortcut: "Ctrl+Shift+1", text: "Layout 1"},
            {tag: "layout2", shortcut: "Ctrl+Shift+2", text: "Layout 2"},
            {tag: "playback", shortcut: "Ctrl+Shift+P", text: "Switch to playback"},
            {tag: "openRecordingLocation", shortcut: "Ctrl+O", text: "Open recording location"},
            {tag: "startStopRecording", shortcut: "Ctrl+R", text: "Start recording"},
            {tag: "playPause", shortcut: "Ctrl+P", text: "Play"},
            {tag: "nextScene", shortcut: "PgUp", text: "Next scene"},
            {tag: "previousScene", shortcut: "PgDown", text: "Previous scene"},
            {tag: "presentCurrentScene", shortcut: "Ctrl+B", text: "Present current scene"},
            {tag: "presentSelectedScene", shortcut: "Ctrl+Shift+B", text: "Present selected scene"},
            {tag: "quit", shortcut: undefined, text: "Quit"},
        ]
    }

    function test_shortcuts(data) {
        var action = Actions[data.tag]
        compare(action.text, data.text)
        compare(action.shortcut, data.shortcut)
    }

    function test_triggersDispatch() {
        var store = MainStore.configStore
        store.nightMode = true
        Actions.layout2.trigger()
        Actions.nightMode.trigger()
        compare(received.map(function(r) { return r.type }), ["configSetLayout", "configSetNightMode"])
        compare(received[0].message.layoutNr, 1)
        compare(received[1].message.enabled, false)
        // The state is the stores': the actions show what the store made of them.
        compare(store.currentLayoutIndex, 1)
        compare(Actions.layout2.checked, true)
        compare(Actions.layout1.checked, false)
        compare(Actions.nightMode.checked, false)
        Actions.nightMode.trigger()
        compare(Actions.nightMode.checked, true)
    }

    function test_listAndCategories() {
        var expected = {
            playback: ["Open recording location", "Open pipeline", "Switch to playback", "Play", "Start recording"],
            scenes: ["Present current scene", "Present selected scene", "Next scene", "Previous scene"],
            application: ["Start pipeline", "Night mode", "Window switcher", "Quit"],
            layout: ["Update current layout", "Layout 1", "Layout 2"]
        }
        var order = ["playback", "scenes", "application", "layout"]
        var row = 0
        for (var c = 0; c < order.length; ++c) {
            var entries = Actions.categories[order[c]]
            compare(entries.map(function(e) { return e.action.text }), expected[order[c]], order[c])
            for (var i = 0; i < entries.length; ++i, ++row) {
                compare(Actions.list.get(row).category, order[c])
                compare(Actions.list.get(row).action, entries[i].action)
            }
        }
        compare(Actions.list.count, row)
    }

    function test_mainStoreHearsTheDispatcher() {
        compare(MainStore.bindSource, AppDispatcher)
        compare(Actions.stores, MainStore)
        compare(Actions.configStore, MainStore.configStore)
    }

    SignalSpy { id: categoriesSpy; target: Actions; signalName: "categoriesChanged" }

    function test_registerNotifiesWhenDone() {
        var before = Actions.list.count
        categoriesSpy.clear()
        Actions.register({action: Actions.quit, category: "extra"}, false)
        compare(categoriesSpy.count, 0)
        Actions.register({action: Actions.nightMode, category: "extra"}, true)
        compare(categoriesSpy.count, 1)
        compare(Actions.list.count, before + 2)
        compare(Actions.categories.extra.length, 2)
        compare(Actions.categories.extra[1].action, Actions.nightMode)
    }
}
