// An edge of a Graph: a cubic curve (or a straight line) from the centre of
// its out port to the centre of its in port, in `color`, with an arrow or a
// circle at the destination end when its style asks for one. `fixedStart`
// and `fixedEnd` stand in for ports an edge does not have.
import QtQuick 2.12
import QtQuick.Shapes 1.12

Shape {
    id: edge

    property Item source: null
    property Item destination: null
    property Item outPort: null
    property Item inPort: null
    property color color: "white"
    property var style: ({lineType: "curved", dstShape: "arrow", dashed: false, lineWidth: 2})
    property point fixedStart
    property point fixedEnd

    readonly property point p1: portCentre(outPort, source, fixedStart)
    readonly property point p2: portCentre(inPort, destination, fixedEnd)
    readonly property real bend: style.lineType === "straight" ? 0 : Math.max(Math.abs(p2.x - p1.x) / 2, 50)
    readonly property point c1: Qt.point(p1.x + bend, p1.y)
    readonly property point c2: Qt.point(p2.x - bend, p2.y)

    function getSource() { return source }
    function getDestination() { return destination }

    // Centre of the port in the graph's coordinates; follows the node.
    function portCentre(port, node, fallback) {
        if (!port || !node || !parent)
            return fallback
        // Dependencies: the node's place and the port's in its column.
        var deps = [node.x, node.y, node.width, port.x, port.y, port.parent ? port.parent.y : 0]
        return port.mapToItem(parent, port.width / 2, port.height / 2)
    }

    // Distance from a point to the curve, sampled along it.
    function distanceTo(x, y) {
        var best = Infinity
        for (var i = 0; i <= 40; ++i) {
            var t = i / 40, u = 1 - t
            var bx = u * u * u * p1.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p2.x
            var by = u * u * u * p1.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p2.y
            best = Math.min(best, Math.sqrt((bx - x) * (bx - x) + (by - y) * (by - y)))
        }
        return best
    }

    containsMode: Shape.BoundingRectContains
    asynchronous: false

    ShapePath {
        strokeColor: edge.color
        strokeWidth: edge.style.lineWidth !== undefined ? edge.style.lineWidth : 2
        strokeStyle: edge.style.dashed ? ShapePath.DashLine : ShapePath.SolidLine
        dashPattern: [4, 2]
        fillColor: "transparent"
        startX: edge.p1.x
        startY: edge.p1.y
        PathCubic {
            x: edge.p2.x
            y: edge.p2.y
            control1X: edge.c1.x
            control1Y: edge.c1.y
            control2X: edge.c2.x
            control2Y: edge.c2.y
        }
    }
    // The arrow head, not turned with the curve.
    ShapePath {
        strokeWidth: -1
        fillColor: edge.style.dstShape === "arrow" ? edge.color : "transparent"
        startX: edge.p2.x
        startY: edge.p2.y
        PathLine { x: edge.p2.x; y: edge.p2.y + 5 }
        PathLine { x: edge.p2.x + 20; y: edge.p2.y }
        PathLine { x: edge.p2.x; y: edge.p2.y - 5 }
        PathLine { x: edge.p2.x; y: edge.p2.y }
    }
    ShapePath {
        strokeWidth: -1
        fillColor: edge.style.dstShape === "circle" ? edge.color : "transparent"
        startX: edge.p2.x - 5
        startY: edge.p2.y
        PathArc { x: edge.p2.x + 5; y: edge.p2.y; radiusX: 5; radiusY: 5 }
        PathArc { x: edge.p2.x - 5; y: edge.p2.y; radiusX: 5; radiusY: 5 }
    }
}
