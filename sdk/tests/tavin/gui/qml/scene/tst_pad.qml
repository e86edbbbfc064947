// The steering pad driven by mouse and wheel events; its commands are read
// back from the pipeline output that echoes the "Head command" input.
import QtQuick 2.12
import QtTest 1.2
import "qrc:/qf/stores"
import "qrc:/qf/actions"
import "qrc:/views"
import "qrc:/controls/scene"
import "qrc:/BaseTypeUtility.js" as BaseTypeUtility

Item {
    id: page
    width: 1300
    height: 450

    // The pad's commands leave through the store.
    readonly property var store: MainStore.remoteSystemStore

    PanTiltZoomCommandControl {
        id: pad
        width: 400
        height: 400
        settings: ({sink: "Head command"})
    }
    PTZ {
        id: ptzView
        x: 420
        width: 800
        height: 400
    }

    property var echo: null
    property var received: []

    // A command in short: its orientations, lens actions, stop or button.
    function summary(message) {
        var P = BaseTypeUtility.commands.PTZ
        var names = function(table, value) {
            for (var key in table)
                if (table[key] === value)
                    return key
            return String(value)
        }
        var parts = []
        var ptz = P.getPtzCommand(message.get("Commands", 0))
        if (!ptz)
            return "?"
        for (var o of BaseTypeUtility.iterator(ptz, "Orientation"))
            parts.push(names(P.OrientationType, o.get("MyOrientation")) + " " + o.get("Quantity").toFixed(4))
        for (var l of BaseTypeUtility.iterator(ptz, "Lens"))
            parts.push(names(P.ActionType, l.get("Action")) + (l.get("Action") === P.ActionType.ZOOM
                                                               ? " " + l.get("Quantity").toFixed(4) : ""))
        if (ptz.get("Stop"))
            parts.push("Stop")
        if (ptz.count("ButtonIdPressed") > 0)
            parts.push("button " + ptz.get("ButtonIdPressed", 0))
        return parts.join(" ")
    }

    TestCase {
        name: "Pad"
        when: windowShown

        function initTestCase() {
            Logs.listen()
            verify(tavin.systemReady, "the local system runs")
            echo = tavin.presentation.create_source("?sink=head_echo", {})
            verify(!!echo)
            echo.notify.connect(function(message) {
                var list = received.slice()
                list.push({text: summary(message), time: Date.now()})
                received = list
            })
        }

        // What arrived before a marker sent now, the marker left out. The
        // echo keeps the order in which commands were sent, so all that
        // came before the marker is in by the time it is, and nothing
        // follows it.
        function settle() {
            AppActions.ptzCommand("MARKER", "Head command")
            tryVerify(function() { return received.some(function(r) { return r.text === "button MARKER" }) }, 10000)
            var arrived = texts(received)
            compare(arrived.indexOf("button MARKER"), arrived.length - 1, "after the marker: " + arrived)
            received = []
            return arrived.slice(0, -1)
        }
        function texts(list) {
            return list.map(function(r) { return r.text })
        }

        function init() {
            settle()
        }

        function test_drag_data() {
            return [
                {tag: "centre is inside the dead zones", from: [10, 10], to: [200, 200], sent: ["Stop", "Stop"]},
                {tag: "left and bottom edges", from: [200, 200], to: [0, 400], sent: ["LEFT 0.9000 DOWN 0.9000", "Stop"]},
                {tag: "top edge, horizontally in the dead zone", from: [200, 200], to: [210, 0], sent: ["UP 0.9000", "Stop"]},
                {tag: "right half way", from: [200, 200], to: [300, 200], sent: ["RIGHT 0.4000", "Stop"]}
            ]
        }
        // The release sends a stop; the click that follows a drag nothing.
        function test_drag(data) {
            mousePress(pad, data.from[0], data.from[1], Qt.LeftButton)
            mouseMove(pad, data.to[0], data.to[1], -1, Qt.LeftButton)
            mouseRelease(pad, data.to[0], data.to[1], Qt.LeftButton)
            compare(settle(), data.sent)
        }

        function test_stepped_zoom() {
            pad.steppedZoom = true
            mouseWheel(pad, 200, 200, 0, 120)
            mouseWheel(pad, 200, 200, 0, -120)
            compare(settle(), ["ZOOM -0.0333", "ZOOM 0.0333"])
            pad.steppedZoom = false
        }

        function test_speed_zoom_data() {
            return [
                {tag: "forward", delta: 120, modifiers: Qt.NoModifier, action: "ZOOM_TELE"},
                {tag: "back", delta: -120, modifiers: Qt.NoModifier, action: "ZOOM_WIDE"},
                {tag: "Ctrl forward", delta: 120, modifiers: Qt.ControlModifier, action: "FOCUS_NEAR"},
                {tag: "Ctrl back", delta: -120, modifiers: Qt.ControlModifier, action: "FOCUS_FAR"}
            ]
        }
        // The speed runs until the wheel rests for the pad's timeout.
        function test_speed_zoom(data) {
            var sent = Date.now()
            mouseWheel(pad, 200, 200, 0, data.delta, Qt.NoButton, data.modifiers)
            tryVerify(function() { return received.length >= 2 }, 5000)
            compare(texts(received), [data.action, "Stop"])
            var pause = received[1].time - sent
            verify(pause >= 500 && pause < 1500, "stop after " + pause + " ms")
        }

        function test_speed_zoom_in_the_ptz_window_stops_after_2_s() {
            var area = ptzView.pad
            var sent = Date.now()
            mouseWheel(area, area.width / 2, area.height / 2, 0, 120)
            tryVerify(function() { return received.length >= 2 }, 6000)
            compare(texts(received), ["ZOOM_TELE", "Stop"])
            var pause = received[1].time - sent
            verify(pause >= 2000 && pause < 3000, "stop after " + pause + " ms")
        }

        function test_right_click_without_a_scene_opens_no_menu() {
            verify(!pad.hasPointToSpherical)
            mouseClick(pad, 200, 200, Qt.RightButton)
            verify(!pad.menu.visible)
            compare(settle(), ["Stop"])
        }

        function test_ptz_window_buttons_send_their_texts() {
            var sink = MainStore.remoteSystemStore.ptzCommandSink
            compare(sink, "Head command")
            ptzView.send("NEXT_VIEWPOINT")
            ptzView.send("")
            compare(settle(), ["button NEXT_VIEWPOINT"])
        }

        // Commands sent back to back reach the head in the order sent.
        function test_commands_keep_their_order() {
            var sent = ["B0", "B1", "B2", "B3", "B4"]
            sent.forEach(function(button) { AppActions.ptzCommand(button, "Head command") })
            compare(settle(), sent.map(function(button) { return "button " + button }))
        }
    }
}
