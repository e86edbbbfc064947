// The field-of-view marker, looked at: heading 0 and a 90° field of view
// is a quarter circle pointing straight up.
import QtQuick 2.12
import QtTest 1.2
import "qrc:/views"

Rectangle {
    id: page
    width: 300
    height: 300
    color: "white"

    FovMarker {
        id: marker
        x: 150
        y: 150
        radius: 100
        heading: 0
        fov: 90
        color: "#1bb7ea"
    }

    TestCase {
        name: "FovMarker"
        when: windowShown

        function isMarked(image, x, y) {
            return image.blue(x, y) > 150 && image.red(x, y) < 200
        }

        function test_heading_0_fov_90_points_up() {
            marker.heading = 0
            marker.fov = 90
            tryVerify(function() { return marker.canvas.available })
            waitForRendering(page)
            var image = grabImage(page)
            image.save(screenshotDir + "/fov_marker_heading0_fov90.png")
            // Straight up and within 45° of it: inside; the other three
            // quarters: outside.
            var cases = [
                {x: 150, y: 90, inside: true},
                {x: 125, y: 90, inside: true},
                {x: 175, y: 90, inside: true},
                {x: 90, y: 130, inside: false},
                {x: 210, y: 130, inside: false},
                {x: 150, y: 210, inside: false},
                {x: 150, y: 40, inside: false}
            ]
            for (var i = 0; i < cases.length; ++i)
                compare(isMarked(image, cases[i].x, cases[i].y), cases[i].inside,
                        "(" + cases[i].x + ", " + cases[i].y + ")")
        }

        function test_no_heading_hides_the_sector() {
            marker.heading = null
            verify(!marker.canvas.visible)
            marker.heading = 90
            verify(marker.canvas.visible)
            compare(marker.canvas.rotation, 90 - 90 - 45)
            marker.heading = 0
        }
    }
}
