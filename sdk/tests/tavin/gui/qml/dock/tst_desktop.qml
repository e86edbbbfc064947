// The window's full-screen rectangle over stand-in screen lists.
import QtQuick 2.12
import QtTest 1.2
import Tavin 1.0
import "qrc:/controls/dock/Desktop.js" as Desktop

TestCase {
    name: "Desktop"

    function screen(x, y, w, h) {
        return {virtualX: x, virtualY: y, width: w, height: h}
    }

    function test_bounds_data() {
        return [
            {tag: "one screen", screens: [screen(0, 0, 1280, 800)], bounds: [0, 0, 1280, 800]},
            {tag: "side by side", screens: [screen(0, 0, 1920, 1080), screen(1920, 0, 1920, 1080)],
             bounds: [0, 0, 3840, 1080]},
            {tag: "stacked", screens: [screen(0, 0, 1920, 1080), screen(0, 1080, 1920, 1080)],
             bounds: [0, 0, 1920, 2160]},
            {tag: "negative origin", screens: [screen(0, 0, 1920, 1080), screen(-1280, -200, 1280, 1024)],
             bounds: [-1280, -200, 3200, 1280]},
            {tag: "different sizes, offset", screens: [screen(0, 0, 2560, 1440), screen(2560, 360, 1280, 1024)],
             bounds: [0, 0, 3840, 1440]},
            {tag: "no screens", screens: [], bounds: [0, 0, 0, 0]}
        ]
    }
    function test_bounds(data) {
        var b = Desktop.bounds(data.screens)
        compare([b.x, b.y, b.width, b.height], data.bounds)
    }
}
