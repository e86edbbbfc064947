import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtLocation 5.12
import QtPositioning 5.12
import QtTest 1.2
import QuickFlux 1.1
import Tavin 1.0
import "qrc:/qf/actions"
import "qrc:/qf/stores"
import "qrc:/controls/map"

Item {
    id: window
    width: 1280
    height: 800
    Material.theme: Material.Dark

    readonly property var mapStore: MainStore.mapStore
    readonly property var remote: MainStore.remoteSystemStore
    property var dispatched: []

    Connections {
        target: AppDispatcher
        function onDispatched(type, message) {
            window.dispatched.push({type: type, message: message})
        }
    }

    Component {
        id: mapComponent
        TavinMap { anchors.fill: parent }
    }
    CredentialStore {
        id: keyring
    }
    SignalSpy {
        id: areaStored
        signalName: "areaChanged"
    }
    SignalSpy {
        id: keyringWritten
        target: keyring
        signalName: "written"
    }

    TestCase {
        id: testCase
        name: "TavinMap"
        when: windowShown

        property var view: null

        function initTestCase() {
            // The store's own host is set by the test; the file has no such key.
            mapStore.offlineHost = Fixture.tileServer
            mapStore.database = {connectionName: "travelpath", type: "QPSQL", hostname: "127.0.0.1",
                                 database: "db1", user: "postgres"}
            if (Fixture.pgFailure === "") {
                keyring.write_password("database/travelpath", Fixture.pgPassword)
                keyringWritten.wait(10000)
            }
            remote.trackedGpsSources = [{source: "?sink=gps&name=Truck", symbol: "Truck"},
                                        {source: "?sink=gps2&name=Drone", symbol: "Quadcopter"}]
            view = mapComponent.createObject(window)
            verify(view)
            // The area is stored once the map settled.
            tryVerify(function() { return view.area.length === 4 }, 5000)
        }

        function position(i) {
            return {x: 10.0 + i * 0.0001, y: 50.0 + i * 0.00005, z: 0}
        }

        function test_1_offline_tiles_come_from_the_local_server() {
            tryVerify(function() { return mapStore.activeMapType !== null }, 2000)
            compare(view.map.activeMapType.name, view.map.supportedMapTypes[view.map.supportedMapTypes.length - 1].name)
            verify(view.map.activeMapType.style === MapType.CustomMap)
            tryVerify(function() { return /^\/\d+\/\d+\/\d+\.png$/m.test(Fixture.tileLog()) }, 10000,
                      "tile requests reach the local server")
        }

        function test_2_trail_keeps_the_last_hundred_points_of_the_first_source() {
            remote.trackedGPS.setProperty(1, "position", {x: 10.5, y: 50.5, z: 0})
            for (var i = 0; i < 105; ++i)
                remote.trackedGPS.setProperty(0, "position", position(i))
            compare(view.trail.length, 100)
            compare(view.trail[0].longitude, position(5).x)
            compare(view.trail[99].longitude, position(104).x)
            // A point already on the trail is not added again.
            remote.trackedGPS.setProperty(0, "position", position(50))
            compare(view.trail.length, 100)
            compare(view.trail[99].longitude, position(104).x)
            // The second source's moves leave it alone.
            remote.trackedGPS.setProperty(1, "position", {x: 10.6, y: 50.6, z: 0})
            compare(view.trail.length, 100)
            remote.trackedGPS.setProperty(0, "heading", 45)
        }

        function test_3_panning_stops_following_and_track_resumes() {
            view.follow(0)
            compare(view.followIndex, 0)
            verify(view.map.zoomLevel >= mapStore.trackingZoom)
            remote.trackedGPS.setProperty(0, "position", position(200))
            fuzzyCompare(view.map.center.longitude, position(200).x, 1e-9)

            // The user drags the map.
            var m = view.map
            mousePress(m, m.width / 2, m.height / 2)
            for (var step = 1; step <= 10; ++step)
                mouseMove(m, m.width / 2 + step * 20, m.height / 2 + step * 10, 20)
            mouseRelease(m, m.width / 2 + 200, m.height / 2 + 100)
            tryCompare(view, "followIndex", -1, 2000)
            // The flick that follows the drag runs out.
            tryVerify(function() { return !m.gesture.isPanActive }, 10000)
            var panned = m.center
            remote.trackedGPS.setProperty(0, "position", position(201))
            compare(m.center.longitude, panned.longitude)

            // "Track" in the source's menu follows again.
            var button = findNamed(view, "source:0")
            verify(button, "button")
            verify(button.enabled, "enabled")
            mouseClick(button)
            var track = null
            for (var d = 0; d < button.data.length; ++d)
                if (button.data[d].contentData !== undefined)
                    for (var c = 0; c < button.data[d].contentData.length; ++c)
                        if (button.data[d].contentData[c].objectName === "track")
                            track = button.data[d].contentData[c]
            verify(track)
            tryVerify(function() { return track.visible && track.width > 0 }, 5000)
            compare(track.checked, false)
            mouseClick(track)
            compare(view.followIndex, 0)
            verify(button.highlighted)
            fuzzyCompare(m.center.longitude, position(201).x, 1e-9)
            remote.trackedGPS.setProperty(0, "position", position(202))
            fuzzyCompare(m.center.longitude, position(202).x, 1e-9)
            view.stopFollowing()
        }

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function dots() {
            var found = []
            var items = view.map.mapItems
            for (var i = 0; i < items.length; ++i)
                if (items[i].moment !== undefined)
                    found.push(items[i])
            return found
        }

        function test_4_playback_dots_appear_above_zoom_16_after_the_map_rests() {
            if (Fixture.pgFailure !== "")
                skip("PostgreSQL cannot run here: " + Fixture.pgFailure)
            MainStore.configStore.playbackMode = true
            tryVerify(function() { return view.travelPath.connectionName === "travelpath" }, 10000)
            areaStored.target = view
            areaStored.clear()
            view.map.zoomLevel = 16
            view.map.center = QtPositioning.coordinate(50.0005, 10.00125)
            areaStored.wait(5000)
            compare(view.travelPath.count, 0)
            compare(dots().length, 0)
            // At 17, elsewhere first: the layer is on, the area holds nothing.
            areaStored.clear()
            view.map.zoomLevel = 17
            view.map.center = QtPositioning.coordinate(50.05, 10.05)
            areaStored.wait(5000)
            compare(dots().length, 0)
            // Moved onto the points: they come when the map has rested.
            view.map.center = QtPositioning.coordinate(50.0005, 10.00125)
            var moved = Date.now()
            tryVerify(function() { return dots().length === 3 }, 5000)
            var after = Date.now() - moved
            verify(after >= 900 && after < 2500, "dots came " + after + " ms after the map stopped")
            var stamps = dots().map(function(d) { return d.moment.getTime() }).sort()
            compare(stamps, [1700000000000, 1700000001000, 1700000002500])

            // A click moves playback to the dot's moment. The layer may
            // still be redrawing its dots from a late area query, so a click
            // that found no dot under it is made again on the dot now there.
            var dot = null
            var sent = []
            tryVerify(function() {
                window.dispatched = []
                dot = dots()[0]
                var p = dot.mapToItem(window, 15, 15)
                mouseMove(window, p.x, p.y)
                mouseClick(window, p.x, p.y)
                sent = window.dispatched.filter(function(d) { return d.type === "setPlaybackTime" })
                return sent.length > 0
            }, 5000, "a click on a dot sends setPlaybackTime")
            compare(sent.length, 1)
            compare(sent[0].message.date.getTime(), dot.moment.getTime())

            var done = false
            view.grabToImage(function(result) {
                result.saveToFile(screenshotDir + "/map_travel_path.png")
                done = true
            })
            tryVerify(function() { return done }, 5000)
            MainStore.configStore.playbackMode = false
        }

        function test_5_screenshot_with_markers_and_trail() {
            Fixture.clearTileLog()
            view.map.zoomLevel = 17
            view.map.center = QtPositioning.coordinate(position(175).y, position(175).x)
            remote.trackedGPS.setProperty(1, "position", {x: position(140).x + 0.0006, y: position(140).y, z: 0})
            remote.trackedGPS.setProperty(1, "heading", 200)
            areaStored.target = view
            areaStored.clear()
            areaStored.wait(5000)
            // The tiles of the new area are requested and drawn.
            tryVerify(function() { return /\/17\//.test(Fixture.tileLog()) }, 10000)
            waitForRendering(view, 5000)
            var done = false
            view.grabToImage(function(result) {
                result.saveToFile(screenshotDir + "/map_markers_trail.png")
                done = true
            })
            tryVerify(function() { return done }, 5000)
        }
    }
}
