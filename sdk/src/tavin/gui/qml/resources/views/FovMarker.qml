// Where a camera looks on the plan: a dot at its place and a sector of its
// field of view around its heading; hidden without a heading.
import QtQuick 2.12
import QtQuick.Controls.Material 2.2

Item {
    id: marker

    property var heading: null
    property real fov: 0
    property real radius: 50
    property color color: Material.accent
    property color fill: Qt.rgba(color.r, color.g, color.b, 0.4)
    property real borderWidth: 3
    property real viewScale: 1.0

    readonly property alias canvas: canvas

    width: 2 * radius
    height: 2 * radius
    transform: Translate { x: -marker.radius; y: -marker.radius }

    Rectangle {
        anchors.centerIn: parent
        width: 10
        height: 10
        radius: 5
        color: marker.color
    }

    // Drawn at the view's scale and scaled back, so lines keep their width
    // on screen.
    Canvas {
        id: canvas
        width: marker.width * marker.viewScale
        height: marker.height * marker.viewScale
        anchors.centerIn: parent
        scale: 1 / marker.viewScale
        visible: marker.heading !== null && marker.heading !== undefined
        rotation: (typeof marker.heading === "number" ? marker.heading : 0) - 90 - marker.fov / 2
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var s = marker.viewScale
            var c = marker.radius * s
            var r = (marker.radius - marker.borderWidth) * s
            ctx.lineWidth = marker.borderWidth
            ctx.lineCap = "round"
            ctx.strokeStyle = marker.color
            ctx.fillStyle = marker.fill
            ctx.beginPath()
            ctx.moveTo(c, c)
            if (marker.fov > 0) {
                ctx.arc(c, c, r, 0, marker.fov * Math.PI / 180, false)
                ctx.closePath()
                ctx.fill()
            } else {
                ctx.lineTo(c + r, c)
            }
            ctx.stroke()
        }
    }

    onFovChanged: canvas.requestPaint()
    onViewScaleChanged: canvas.requestPaint()
    onColorChanged: canvas.requestPaint()
    onFillChanged: canvas.requestPaint()
}
