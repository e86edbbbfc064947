import QtQuick 2.12
import QtQuick.Controls.Material 2.2
import QtTest 1.2
import "qrc:/controls/map"

Item {
    width: 400
    height: 200
    Material.theme: Material.Dark
    Material.accent: "#ff0000"

    MapMarker { id: north; heading: 0; x: 0 }
    MapMarker { id: east; heading: 90; x: 100 }
    MapMarker { id: none; x: 200 }
    MapSymbol { id: unknown; x: 300; symbol: "NoSuchIcon" }

    TestCase {
        name: "MapMarker"
        when: windowShown

        function redAt(image, x, y) {
            var c = image.pixel(x, y)
            return c.r > 0.8 && c.g < 0.3 && c.b < 0.3
        }

        // The square's outer corner points in the heading direction, past
        // the disc; without a heading there is none.
        function test_heading_points_the_corner() {
            waitForRendering(north)
            var n = grabImage(north)
            verify(redAt(n, 45, 17), "north corner above the disc")
            verify(!redAt(n, 73, 45), "nothing to the east")
            var e = grabImage(east)
            verify(redAt(e, 73, 45), "east corner right of the disc")
            verify(!redAt(e, 45, 17), "nothing to the north")
            var plain = grabImage(none)
            for (var x = 10; x < 80; x += 4)
                for (var y = 10; y < 80; y += 4)
                    verify(!redAt(plain, x, y))
            compare(north.width, 90)
            compare(unknown.glyph, "?")
        }
    }
}
