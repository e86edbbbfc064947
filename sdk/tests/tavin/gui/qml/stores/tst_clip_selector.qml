// The playback timeline on the playback store: the grid at the zoom ends,
// the interval bars, the jumps and the slider's seek, the buttons shown
// outside playback, and a picture of a day with three recordings.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtTest 1.2
import QuickFlux 1.1
import "qrc:/qf/actions"
import "qrc:/qf/stores"
import "qrc:/controls/common"

Item {
    id: root
    width: 960
    height: 240

    Material.theme: Material.Dark
    Material.accent: "#1bb7ea"
    Rectangle { anchors.fill: parent; color: "#303030" }

    ClipSelector {
        id: selector
        anchors.fill: parent
        model: MainStore.configStore.playbackStore
    }

    TestCase {
        id: testCase
        name: "ClipSelector"
        when: windowShown

        readonly property var configStore: MainStore.configStore
        readonly property var playback: configStore.playbackStore
        readonly property var remote: MainStore.remoteSystemStore
        property var received: []

        Connections {
            target: AppDispatcher
            function onDispatched(type, message) { testCase.received.push({type: type, message: message}) }
        }

        function seeks() {
            return received.filter(function(r) { return r.type === "setPlaybackTime" })
                           .map(function(r) { return r.message.date.getTime() })
        }
        function utc(text) { return Date.parse(text) }
        function interval(from, to) { return {min: utc(from) * 1000, max: utc(to) * 1000} }

        function init() {
            playback.reset()
            configStore.playbackMode = true
            selector.selectedDate = new Date(utc("2020-09-13T12:00:00Z"))
            selector.setZoom(1, true)
            selector.flickable.contentX = 0
            received = []
        }

        function test_grid_data() {
            return [
                {tag: "whole day", zoom: 1, step: 240, ticks: 6, labels: ["0:00", "4:00", "8:00"]},
                {tag: "zoom 4", zoom: 4, step: 60, ticks: 24, labels: ["0:00", "1:00", "2:00"]},
                {tag: "zoom 10", zoom: 10, step: 20, ticks: 72, labels: ["0:00", "0:20", "0:40"]},
                {tag: "largest wheel zoom", zoom: 47.5, step: 5, ticks: 288, labels: ["0:00", "0:05", "0:10"]},
                {tag: "pinched further", zoom: 200, pinch: true, step: 5, ticks: 288, labels: ["0:00", "0:05"]},
            ]
        }

        function test_grid(data) {
            selector.setZoom(data.zoom, !data.pinch)
            compare(selector.zoom, data.zoom)
            compare(selector.stepMinutes, data.step)
            compare(selector.tickCount, data.ticks)
            for (var i = 0; i < data.labels.length; ++i)
                compare(selector.tickLabel(i), data.labels[i])
        }

        function test_wheelZoomIsClampedAndKeepsTheLeftEdge() {
            selector.setZoom(2, true)
            selector.flickable.contentX = 300
            mouseWheel(selector.flickable, 100, 100, 0, 240)
            compare(selector.zoom, 4)
            compare(selector.flickable.contentX, 600)
            mouseWheel(selector.flickable, 100, 100, 0, 120 * 100)
            compare(selector.zoom, selector.maximumZoom)
            mouseWheel(selector.flickable, 100, 100, 0, -120 * 100)
            compare(selector.zoom, 1)
        }

        function bar(index) { return selector.bars.itemAt(index) }

        function test_bars() {
            playback.pushInterval(interval("2020-09-13T06:00:00Z", "2020-09-13T06:00:01Z"))
            playback.pushInterval(interval("2020-09-12T22:00:00Z", "2020-09-13T03:00:00Z"))
            playback.pushInterval(interval("2020-09-11T10:00:00Z", "2020-09-11T11:00:00Z"))
            compare(selector.bars.count, 2)
            var width = selector.timelineWidth
            var day = 24 * 3600 * 1000 - 1
            // A second is still 3 pixels wide.
            compare(bar(0).width, 3)
            fuzzyCompare(bar(0).x, width / 4, 0.01)
            // Cut at the day's start.
            compare(bar(1).x, 0)
            fuzzyCompare(bar(1).width, 3 * 3600 * 1000 / day * width, 0.01)
            // Clicking a bar seeks to its start; the earlier start lies above.
            verify(bar(1).z > bar(0).z)
            mouseClick(bar(0), 1, bar(0).height / 2)
            compare(seeks(), [utc("2020-09-13T06:00:00Z")])
        }

        function test_jumps_data() {
            return [
                {tag: "forwards", button: "jumpForwards", by: 30000},
                {tag: "backwards", button: "jumpBackwards", by: -30000},
            ]
        }

        function test_jumps(data) {
            var now = utc("2020-09-13T12:34:56Z")
            playback.currentPlaybackTime = new Date(now)
            var button = findChild(selector, data.button)
            verify(button)
            mouseClick(button)
            compare(seeks(), [now + data.by])
        }

        function test_sliderSeeksOnRelease() {
            playback.currentPlaybackTime = new Date(utc("2020-09-13T12:00:00Z"))
            var slider = selector.positionSlider
            fuzzyCompare(slider.value, 50, 0.01)
            var y = slider.height / 2
            mousePress(slider, slider.width / 2, y)
            mouseMove(slider, slider.width * 0.6, y)
            mouseMove(slider, slider.width * 0.75, y)
            compare(seeks(), [])
            // Not applied while dragged: the value still shows the clock.
            fuzzyCompare(slider.value, 50, 0.01)
            var position = slider.position
            mouseRelease(slider, slider.width * 0.75, y)
            var sought = seeks()
            compare(sought.length, 1)
            fuzzyCompare(sought[0], selector.dayBegin.getTime() + selector.duration * position, 1)
            verify(Math.abs(sought[0] - utc("2020-09-13T18:00:00Z")) < 30 * 60 * 1000, new Date(sought[0]))
            // It follows the clock again.
            playback.currentPlaybackTime = new Date(utc("2020-09-13T06:00:00Z"))
            fuzzyCompare(slider.value, 25, 0.01)
        }

        function test_outsidePlayback_data() {
            return [
                {tag: "running", connection: "CONNECTED", pipeline: "RUNNING", shown: "playbackButton"},
                {tag: "pipeline set", connection: "CONNECTED", pipeline: "INITIALIZED", shown: "pipelineButton"},
                {tag: "no pipeline", connection: "CONNECTED", pipeline: "NO_PIPELINE", shown: "openPipelineButton"},
                {tag: "disconnected", connection: "DISCONNECTED", pipeline: "RUNNING", shown: "openPipelineButton"},
            ]
        }

        function test_outsidePlayback(data) {
            remote.connectionState = data.connection
            remote.pipelineState = data.pipeline
            configStore.playbackMode = false
            compare(selector.playbackContent.visible, false)
            compare(selector.overlay.visible, true)
            var names = ["playbackButton", "pipelineButton", "openPipelineButton"]
            for (var i = 0; i < names.length; ++i)
                compare(selector.overlay[names[i]].visible, names[i] === data.shown, names[i])
            remote.connectionState = "DISCONNECTED"
            remote.pipelineState = "NO_PIPELINE"
        }

        function test_zz_pictureOfThreeRecordings() {
            // Off every button first: no tooltip of an earlier test in the picture.
            mouseMove(root, root.width - 5, 5)
            remote.connectionState = "CONNECTED"
            remote.pipelineState = "RUNNING"
            configStore.playbackMode = true
            present([interval("2020-09-13T01:30:00Z", "2020-09-13T04:00:00Z"),
                     interval("2020-09-13T09:00:00Z", "2020-09-13T13:15:00Z"),
                     interval("2020-09-13T17:45:00Z", "2020-09-13T18:00:00Z")])
            playback.currentPlaybackTime = new Date(utc("2020-09-13T10:30:00Z"))
            compare(selector.bars.count, 3)
            // A tooltip shown by an earlier test fades out with its hidden button.
            var image
            tryVerify(function() { image = grabImage(root); return image.pixel(20, 140).r < 0.2 }, 5000)
            image.save(screenshotDir + "/clip_selector_three_intervals.png")
            // The bars show in the accent colour over the dark background.
            var inside = image.pixel(Math.round(selector.timelineWidth * 11 / 24), 150)
            var outside = image.pixel(Math.round(selector.timelineWidth * 15 / 24), 150)
            verify(inside.b > outside.b, inside + " " + outside)
            remote.connectionState = "DISCONNECTED"
            remote.pipelineState = "NO_PIPELINE"
        }

        function present(intervals) {
            AppDispatcher.dispatch("presentationMessage", {type: "Playback_time_intervals", timeIntervals: intervals})
        }
    }
}
