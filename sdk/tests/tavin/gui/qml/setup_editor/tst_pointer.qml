// The graph under the pointer, as an operator uses it: a connector dragged
// from an out port onto another node, hovering, wheel zoom and panning.
import QtQuick 2.12
import QtTest 1.2
import "Protoc.js" as Protoc

Item {
    id: root
    width: 1400
    height: 900

    EditorTestCase {
        name: "Pointer"
        host: root

        function outPort(n, name) {
            return n.ports.filter(function(p) { return p.isOut && p.name === name })[0]
        }

        function test_dragging_a_connector_adds_the_reference() {
            var port = outPort(node("w"), "cameras")
            var from = at(port)
            var to = at(node("c"))
            mousePress(root, from.x, from.y)
            for (var i = 1; i <= 10; ++i)
                mouseMove(root, from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10)
            verify(view.topo.connectorDragging)
            verify(!view.highlightSelectedSubgraph, "no highlighting while dragging")
            mouseRelease(root, to.x, to.y)
            verify(!view.topo.connectorDragging)
            verify(view.highlightSelectedSubgraph)
            compare(Protoc.fields(Protoc.element(decoded(), "views", fixture.uid("w")).body, "camera"),
                    [fixture.uid("c")])
            var to = edges(node("w")).map(function(e) { return e.getDestination() })
            verify(to.length === 1 && to[0] === node("c"), "w's one edge goes to c")

            // Released on the empty canvas: nothing.
            var before = fixture.decode()
            from = at(outPort(node("s"), "views"))
            mousePress(root, from.x, from.y)
            mouseMove(root, from.x + 60, from.y - 100)
            mouseRelease(root, from.x + 60, from.y - 100)
            compare(fixture.decode(), before)
        }

        function test_hovering_a_node_highlights_it_and_its_edges() {
            var c = node("c")
            var p = at(c)
            mouseMove(root, p.x, p.y)
            tryCompare(view.topo, "hoveredNode", c)
            var solid = ["c", "i", "p", "v", "s"]
            view.topo.nodeList.forEach(function(n) {
                var letter = String.fromCharCode(parseInt(n.uid.substr(0, 2), 16))
                compare(n.state, solid.indexOf(letter) >= 0 ? "solid" : "transparent", letter)
            })
            view.topo.edgeList.forEach(function(e) {
                var both = e.getSource().state === "solid" && e.getDestination().state === "solid"
                compare(e.state, both ? "solid" : "transparent")
            })
            compare(edges(c).filter(function(e) { return e.state === "solid" }).length, 2)
            tryCompare(edges(node("w"))[0], "opacity", 0.2)
            // Leaving it: everything solid again.
            mouseMove(root, 300, 20)
            tryCompare(view.topo, "hoveredNode", null)
            view.topo.nodeList.forEach(function(n) { compare(n.state, "solid") })
        }

        function test_wheel_zooms_around_the_pointer_and_dragging_pans() {
            var v = node("v")
            var before = at(v, 0, 0)
            var pointer = Qt.point(300, 20)
            mouseWheel(root, pointer.x, pointer.y, 0, 120)
            var after = at(v, 0, 0)
            fuzzyCompare(after.x, pointer.x + (before.x - pointer.x) * 1.1, 0.01)
            fuzzyCompare(after.y, pointer.y + (before.y - pointer.y) * 1.1, 0.01)
            fuzzyCompare(v.width * view.graphView.zoom, 330, 0.01)

            before = at(v, 0, 0)
            mouseDrag(root, pointer.x, pointer.y, 120, 80)
            after = at(v, 0, 0)
            fuzzyCompare(after.x - before.x, 120, 0.5)
            fuzzyCompare(after.y - before.y, 80, 0.5)
            // The node itself did not move in the graph.
            compare(v.x, 450)
        }
    }
}
