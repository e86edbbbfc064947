// The canvas a Graph is shown on: a grid, and while `navigable` the wheel
// zooms around the pointer and dragging the background pans. A click on the
// background clears the selection; a right click near an edge asks for the
// edge's menu.
import QtQuick 2.12

Item {
    id: view

    property Item graph: null
    property bool navigable: true
    property color gridColor: "#353535"
    property color backgroundColor: "black"
    property real gridSpacing: 50
    property real zoom: 1
    property real minZoom: 0.1
    property real maxZoom: 4
    readonly property alias containerItem: container

    clip: true
    onGraphChanged: if (graph) graph.parent = container

    // Zooms by a factor, keeping the view's point (x, y) where it is.
    function zoomAt(factor, x, y) {
        var next = Math.max(minZoom, Math.min(maxZoom, zoom * factor))
        var gx = (x - container.x) / zoom
        var gy = (y - container.y) / zoom
        zoom = next
        container.x = x - gx * next
        container.y = y - gy * next
    }

    Rectangle {
        anchors.fill: parent
        color: view.backgroundColor
    }

    Canvas {
        id: grid
        anchors.fill: parent
        property real step: view.gridSpacing * view.zoom
        property real offsetX: container.x
        property real offsetY: container.y
        onStepChanged: requestPaint()
        onOffsetXChanged: requestPaint()
        onOffsetYChanged: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            if (step < 4)
                return
            ctx.strokeStyle = view.gridColor
            ctx.lineWidth = 1
            ctx.beginPath()
            for (var x = ((offsetX % step) + step) % step; x < width; x += step) {
                ctx.moveTo(Math.round(x) + 0.5, 0)
                ctx.lineTo(Math.round(x) + 0.5, height)
            }
            for (var y = ((offsetY % step) + step) % step; y < height; y += step) {
                ctx.moveTo(0, Math.round(y) + 0.5)
                ctx.lineTo(width, Math.round(y) + 0.5)
            }
            ctx.stroke()
        }
    }

    MouseArea {
        id: background
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        property point last
        property bool moved: false
        onPressed: {
            last = Qt.point(mouse.x, mouse.y)
            moved = false
        }
        onPositionChanged: {
            if (!view.navigable || !(mouse.buttons & Qt.LeftButton))
                return
            container.x += mouse.x - last.x
            container.y += mouse.y - last.y
            if (Math.abs(mouse.x - last.x) + Math.abs(mouse.y - last.y) > 0)
                moved = true
            last = Qt.point(mouse.x, mouse.y)
        }
        onClicked: {
            if (!view.graph || moved)
                return
            var p = mapToItem(view.graph, mouse.x, mouse.y)
            if (mouse.button === Qt.RightButton) {
                var edge = view.graph.edgeAt(p.x, p.y, 6 / view.zoom)
                if (edge)
                    view.graph.edgeRightClicked(edge, p)
            } else {
                view.graph.clearSelection()
            }
        }
        onWheel: {
            if (!view.navigable)
                return
            view.zoomAt(wheel.angleDelta.y > 0 ? 1.1 : 1 / 1.1, wheel.x, wheel.y)
        }
    }

    Item {
        id: container
        transformOrigin: Item.TopLeft
        scale: view.zoom
    }
}
