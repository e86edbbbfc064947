// The graph of a setup message: layout and edges, adding, connecting and
// deleting through the menus, each change checked in the message's bytes.
import QtQuick 2.12
import QtTest 1.2
import "Protoc.js" as Protoc

Item {
    id: root
    width: 1400
    height: 900

    EditorTestCase {
        name: "SetupGraph"
        host: root

        function test_layout() {
            var expected = {
                scenes: [[0, 225]],
                views: [[450, 75], [450, 225], [450, 375]],
                cameras: [[900, 112.5], [900, 337.5]],
                extrinsics: [],
                intrinsics: [[1800, 112.5], [1800, 337.5]],
                photometrics: [[2250, 225]]
            }
            for (var kind in expected) {
                var list = nodes(kind)
                compare(list.length, expected[kind].length, kind)
                for (var i = 0; i < list.length; ++i) {
                    compare(list[i].x, expected[kind][i][0], kind + " x " + i)
                    compare(list[i].y, expected[kind][i][1], kind + " y " + i)
                }
            }
            // The view x refers to no camera; the scene's two views are green.
            compare(edgeNames(), ["c>i", "c>p", "d>j", "s>v", "s>w", "v>c", "v>i", "w>d"])
            var colours = {v: "#4caf50", w: "#4caf50", c: "#f44336", d: "#f44336", i: "#9c27b0", j: "#9c27b0",
                           p: "#ff9800"}
            view.topo.edgeList.forEach(function(e) {
                var to = String.fromCharCode(parseInt(e.getDestination().uid.substr(0, 2), 16))
                verify(Qt.colorEqual(e.color, colours[to]), "edge to " + to + " is " + e.color)
                compare(e.outPort.name, e.getDestination().fieldName)
            })
            // Labels from the elements.
            compare(node("c").name, "Left")
            compare(findChild(node("v"), "planeLabel").text, "1 \u00d7 2 at (0.25, 0.5)")
            compare(findChild(node("i"), "fovLabel").text, "fov 60.00")
            compare(findChild(node("c"), "sourceLabel").text, "cam-c")
        }

        function test_empty_setup_gives_an_empty_graph() {
            fixture.load("empty")
            view.model = null
            view.model = setup
            compare(view.topo.nodeList.length, 0)
            compare(view.topo.edgeList.length, 0)
        }

        function test_menu_entries_follow_the_kind() {
            var table = {
                scenes: [true, false, false, false, false, "Delete Scene"],
                views: [false, true, true, true, false, "Delete View"],
                cameras: [false, false, true, true, true, "Delete Camera"],
                intrinsics: [false, false, false, false, false, "Delete Intrinsic"],
                photometrics: [false, false, false, false, false, "Delete Photometric"]
            }
            var menu = view.nodeMenu
            for (var kind in table) {
                menu.node = nodes(kind)[0]
                for (var i = 0; i < 5; ++i)
                    compare(menu.itemAt(i).enabled, table[kind][i], kind + " entry " + i)
                compare(menu.itemAt(6).text, table[kind][5])
            }
            menu.node = null
            compare(menu.itemAt(6).text, "Delete Node")
        }

        function test_add_camera_to_a_view() {
            var x = node("x")
            view.nodeMenu.node = x
            view.nodeMenu.itemAt(1).triggered()
            var added = view.topo.nodeList[view.topo.nodeList.length - 1]
            compare(added.fieldName, "cameras")
            compare(added.uid.length, 32)
            // A random uid: version 4, variant 10.
            compare(added.uid.charAt(12), "4")
            verify("89ab".indexOf(added.uid.charAt(16)) >= 0, added.uid)
            compare(added.x, x.x + x.width + 100)
            compare(added.y, x.y)
            compare(edges(x).length, 1)
            verify(edges(x)[0].getDestination() === added)

            var text = decoded()
            compare(Protoc.count(text, "cameras"), 3)
            var camera = Protoc.element(text, "cameras", added.uid)
            verify(camera, "the new camera with its 16-byte uid")
            compare(Protoc.fields(Protoc.element(text, "views", fixture.uid("x")).body, "camera"), [added.uid])
            // Two new uids differ.
            view.nodeMenu.itemAt(1).triggered()
            var second = view.topo.nodeList[view.topo.nodeList.length - 1]
            verify(second.uid !== added.uid)
        }

        function test_connecting_replaces_a_singular_reference_and_adds_to_a_repeated_one() {
            view.topo.connectorRequestEdgeCreation(node("v"), node("d"))
            var cameras = edges(node("v")).map(function(e) { return e.getDestination() }).filter(function(n) {
                return n.fieldName === "cameras" })
            verify(cameras.length === 1 && cameras[0] === node("d"), "the view's one camera edge goes to d")
            view.topo.connectorRequestEdgeCreation(node("s"), node("x"))
            compare(edges(node("s")).length, 3)
            // No reference from a camera to a view: nothing changes.
            var before = fixture.decode()
            view.topo.connectorRequestEdgeCreation(node("c"), node("w"))
            compare(fixture.decode(), before)

            var text = decoded()
            compare(Protoc.fields(Protoc.element(text, "views", fixture.uid("v")).body, "camera"), [fixture.uid("d")])
            compare(Protoc.fields(Protoc.element(text, "scenes", fixture.uid("s")).body, "views"),
                    [fixture.uid("v"), fixture.uid("w"), fixture.uid("x")])
            compare(edgeNames(), ["c>i", "c>p", "d>j", "s>v", "s>w", "s>x", "v>d", "v>i", "w>d"])
        }

        function test_deleting_an_edge_and_a_node_removes_their_references() {
            var edge = edges(node("s")).filter(function(e) { return e.getDestination() === node("w") })[0]
            view.topo.edgeRightClicked(edge, Qt.point(0, 0))
            compare(node("v").state, "transparent")
            compare(node("s").state, "solid")
            view.edgeMenu.itemAt(0).triggered()
            view.edgeMenu.close()
            compare(Protoc.fields(Protoc.element(decoded(), "scenes", fixture.uid("s")).body, "views"),
                    [fixture.uid("v")])

            view.nodeMenu.node = node("c")
            view.nodeMenu.itemAt(6).triggered()
            compare(nodes("cameras").length, 1)
            compare(edgeNames(), ["d>j", "s>v", "v>i", "w>d"])
            var text = decoded()
            compare(Protoc.count(text, "cameras"), 1)
            verify(!Protoc.element(text, "cameras", fixture.uid("c")))
            var v = Protoc.element(text, "views", fixture.uid("v")).body
            compare(Protoc.fields(v, "camera"), [])
            compare(Protoc.fields(v, "intrinsic"), [fixture.uid("i")])
        }
    }
}
