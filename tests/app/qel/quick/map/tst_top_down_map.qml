// The top-down view as the main window loads it (nothing given but the
// stores) over the local tile server's map: the store's offline map type,
// centred on the tracked source, turned to its heading, zoom kept in the
// store.
import QtQuick 2.12
import QtQuick.Controls.Material 2.2
import QtLocation 5.12
import QtTest 1.2
import "qrc:/qf/stores"

Item {
    id: window
    width: 800
    height: 500
    Material.theme: Material.Dark

    readonly property var mapStore: MainStore.mapStore
    readonly property var remote: MainStore.remoteSystemStore

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        source: "qrc:/views/TopDownView.qml"
    }

    TestCase {
        name: "TopDownMap"
        when: windowShown

        // A pixel of a tile: blue 200, the other two from the tile's numbers.
        function isTile(image, x, y) {
            return Math.abs(image.blue(x, y) - 200) <= 2 && image.red(x, y) >= 98 && image.green(x, y) >= 98
        }

        function test_the_plan_lies_over_the_tile_servers_map() {
            mapStore.offlineHost = Fixture.tileServer
            mapStore.topDownZoom = 17
            remote.trackedGpsSources = [{source: "?sink=gps&name=Truck", symbol: "Truck"}]
            remote.trackedGPS.setProperty(0, "position", {x: 10.0, y: 50.0, z: 0})
            remote.trackedGPS.setProperty(0, "heading", 30)
            Fixture.clearTileLog()
            loader.active = true
            var view = loader.item
            verify(view)
            tryVerify(function() { return !!view.map.item }, 5000, "the map is shown")
            var map = view.map.item
            compare(map.activeMapType.style, MapType.CustomMap)
            compare(map.activeMapType.name, map.supportedMapTypes[map.supportedMapTypes.length - 1].name)
            compare(map.gesture.acceptedGestures, MapGestureArea.PinchGesture)
            compare(map.minimumZoomLevel, 12)
            compare(map.zoomLevel, 17)
            compare(map.width, 800)
            compare(map.height, 800)
            fuzzyCompare(map.center.latitude, 50.0, 1e-9)
            fuzzyCompare(map.center.longitude, 10.0, 1e-9)
            // Wider than high: the plan turned by 90°, the map with it.
            compare(view.plan.rotation, 90)
            fuzzyCompare(map.bearing, 360 - 60, 1e-6)
            tryVerify(function() { return /^\/17\/\d+\/\d+\.png$/m.test(Fixture.tileLog()) }, 10000,
                      "tiles of zoom 17 asked of the local server")

            // Tiles at the corners, the vehicle's light outline in the middle.
            var image = null
            tryVerify(function() {
                image = grabImage(window)
                return isTile(image, 5, 5) && isTile(image, 794, 494) && isTile(image, 5, 494)
            }, 10000, "the tiles are drawn")
            var outline = 0
            for (var x = 200; x < 600; x += 2)
                if (image.red(x, 250) > 230 && image.green(x, 250) > 230 && image.blue(x, 250) > 230)
                    ++outline
            verify(outline >= 2, outline)
            image.save(screenshotDir + "/top_down_view_over_map.png")

            // The position moves the map; the zoom goes back to the store.
            remote.trackedGPS.setProperty(0, "position", {x: 10.001, y: 50.001, z: 0})
            fuzzyCompare(map.center.longitude, 10.001, 1e-9)
            map.zoomLevel = 15
            compare(mapStore.topDownZoom, 15)
            // Without the map the loader lets it go.
            mapStore.topDownShowMap = false
            verify(!view.map.item)
            loader.active = false
        }
    }
}
