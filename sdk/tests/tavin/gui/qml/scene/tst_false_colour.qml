// The false-colour shader, grabbed: the jet scale over the range of
// interest, black-hot, grey without false colour, an empty range.
import QtQuick 2.12
import QtTest 1.2
import "qrc:/views"

Item {
    id: page
    width: 400
    height: 200

    Rectangle {
        id: infrared
        implicitWidth: 32
        implicitHeight: 16
        width: 32
        height: 16
        layer.enabled: true
    }
    FalseColorShader {
        id: shader
        x: 100
        src: infrared
    }

    TestCase {
        name: "FalseColour"
        when: windowShown

        function test_colours_data() {
            return [
                {tag: "middle of the range", red: 0.3, range: [0.2, 0.4], blackHot: false, on: true, rgb: [0.5, 1, 0.5]},
                {tag: "black-hot turns 0.7 into 0.3", red: 0.7, range: [0.2, 0.4], blackHot: true, on: true, rgb: [0.5, 1, 0.5]},
                {tag: "black-hot 0.3 is above the range", red: 0.3, range: [0.2, 0.4], blackHot: true, on: true, rgb: [0.5, 0, 0]},
                {tag: "below the range", red: 0.1, range: [0.2, 0.4], blackHot: false, on: true, rgb: [0, 0, 0.5]},
                {tag: "grey without false colour", red: 0.3, range: [0.2, 0.4], blackHot: false, on: false, rgb: [0.3, 0.3, 0.3]},
                {tag: "an empty range is a threshold", red: 0.6, range: [0.5, 0.5], blackHot: false, on: true, rgb: [0.5, 0, 0]}
            ]
        }
        // The jet scale over [0.2, 0.4] is 20 times steeper than the 8-bit
        // input, whose rounding moves a channel by up to 20 steps.
        function test_colours(data) {
            infrared.color = Qt.rgba(data.red, 0, 0, 1)
            shader.settings.irRange = data.range
            shader.settings.blackHot = data.blackHot
            shader.settings.useFalseColoring = data.on
            waitForRendering(shader)
            var image = grabImage(shader)
            fuzzyCompare(image.red(16, 8), Math.round(data.rgb[0] * 255), 24)
            fuzzyCompare(image.green(16, 8), Math.round(data.rgb[1] * 255), 24)
            fuzzyCompare(image.blue(16, 8), Math.round(data.rgb[2] * 255), 24)
        }
    }
}
