// The setup editor: the projection setup message as a graph of scenes,
// views, cameras, extrinsics, intrinsics and photometrics joined by their
// references, with menus to add and remove nodes and references, a drawer
// per node kind to edit values, and beside it a preview of every scene of
// the live setup object. Whoever creates it sets `model` (the wrapper of the
// setup message) and gives the context `qSetup`, `quuid` and `setup`.
import QtQuick 2.12
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQml.Models 2.12
import QtQuick.Shapes 1.12
import QtQuick.Controls 1.4 as C1
import QtQuick.Dialogs 1.3
import org.freedesktop.gstreamer.GLVideoItem 1.0
import Tavin 1.0
import "qrc:/views/graph" as Qan
import "qrc:/views/"
import "SetupGraphView.js" as Util

Item {
    id: setupGraph

    property var model: null
    readonly property alias topo: topology
    readonly property alias graphView: graphView
    property bool highlightSelectedSubgraph: true
    readonly property color darkGrey: "#353535"

    property alias scene_popup: scenePopup
    property alias view_popup: viewPopup
    property alias intrinsic_popup: intrinsicPopup
    property alias photometric_popup: photometricPopup
    property alias camera_popup: cameraPopup
    property alias extrinsic_popup: extrinsicPopup
    readonly property var popups: ({
        "scenes": scenePopup, "views": viewPopup, "cameras": cameraPopup,
        "intrinsics": intrinsicPopup, "extrinsics": extrinsicPopup, "photometrics": photometricPopup
    })
    readonly property var liveSetup: typeof qSetup !== "undefined" ? qSetup : null
    readonly property alias nodeMenu: nodeMenu
    readonly property alias edgeMenu: edgeMenu
    readonly property alias previewTabs: previewTabs

    onModelChanged: {
        if (model)
            Util.resetGraph(model, topology)
        else
            Util.clearGraph(topology)
        updateSelectedSubgraph()
    }
    onHighlightSelectedSubgraphChanged: updateSelectedSubgraph()

    function togglePreviewOrientation() {
        split.orientation = split.orientation === Qt.Vertical ? Qt.Horizontal : Qt.Vertical
    }

    // Solid: the selected nodes (the hovered one while none is), what they
    // reach forward and backward, and forward from every view reached
    // backward; everything else transparent.
    function updateSelectedSubgraph() {
        var nodes = topology.nodeList
        var edges = topology.edgeList
        var i
        var from = nodes.filter(function(n) { return n.selected })
        if (from.length === 0 && topology.hoveredNode)
            from = [topology.hoveredNode]
        if (!highlightSelectedSubgraph || from.length === 0) {
            for (i = 0; i < nodes.length; ++i)
                nodes[i].state = "solid"
            for (i = 0; i < edges.length; ++i)
                edges[i].state = "solid"
            return
        }
        var solid = []
        var forwardDone = []
        var backwardDone = []
        function forward(n) {
            if (Util.contains(forwardDone, n))
                return
            forwardDone.push(n)
            if (!Util.contains(solid, n))
                solid.push(n)
            n.outNodes.forEach(forward)
        }
        function backward(n) {
            if (Util.contains(backwardDone, n))
                return
            backwardDone.push(n)
            if (!Util.contains(solid, n))
                solid.push(n)
            n.inNodes.forEach(function(m) {
                backward(m)
                if (m.fieldName === "views")
                    forward(m)
            })
        }
        from.forEach(function(n) { forward(n); backward(n) })
        for (i = 0; i < nodes.length; ++i)
            nodes[i].state = Util.contains(solid, nodes[i]) ? "solid" : "transparent"
        for (i = 0; i < edges.length; ++i)
            edges[i].state = Util.contains(solid, edges[i].getSource()) && Util.contains(solid, edges[i].getDestination())
                             ? "solid" : "transparent"
    }

    // Adds an element of the kind with a new uid, connects the menu's node
    // to it and puts it right of that node.
    function createAndConnect(kind) {
        var context = nodeMenu.node
        if (!context || !model)
            return null
        var node = Util.addNode(model, topology, kind, quuid.generateQByteArray())
        if (!node)
            return null
        Util.addEdge(topology, context, node)
        node.x = context.x + context.width + 100
        node.y = context.y
        updateSelectedSubgraph()
        return node
    }

    function deleteNode(node) {
        if (!node || !model)
            return
        if (popupConnections.node === node)
            popupConnections.node = null
        Util.removeNode(model, topology, node)
        updateSelectedSubgraph()
    }

    function deleteEdge(edge) {
        if (!edge)
            return
        Util.removeEdge(topology, edge)
        updateSelectedSubgraph()
    }

    C1.SplitView {
        id: split
        anchors.fill: parent
        orientation: Qt.Vertical

        Qan.GraphView {
            id: graphView
            Layout.minimumWidth: 50
            Layout.minimumHeight: 50
            Layout.fillHeight: true
            Layout.fillWidth: true
            navigable: true
            gridColor: setupGraph.darkGrey
            graph: Qan.Graph {
                id: topology
                property var nodeList: []
                property var edgeList: []
                property var wrapper: null
                readonly property var delegates: ({
                    "scenes": sceneDelegate, "views": viewDelegate, "cameras": cameraDelegate,
                    "intrinsics": intrinsicDelegate, "extrinsics": extrinsicDelegate,
                    "photometrics": photometricDelegate
                })
                connectorEnabled: true
                connectorCreateDefaultEdge: false
                portDelegate: portComponent
                edgeDelegate: edgeComponent

                property bool savedHighlight: true
                onConnectorDraggingChanged: {
                    if (connectorDragging) {
                        savedHighlight = setupGraph.highlightSelectedSubgraph
                        setupGraph.highlightSelectedSubgraph = false
                    } else {
                        setupGraph.highlightSelectedSubgraph = savedHighlight
                    }
                }
                onHoveredNodeChanged: setupGraph.updateSelectedSubgraph()
                onSelectionChanged: setupGraph.updateSelectedSubgraph()
                onNodeClicked: Util.propertiesEditor(topology, setupGraph.popups, node, popupConnections)
                onNodeRightClicked: {
                    nodeMenu.node = node
                    var p = node.mapToItem(setupGraph, node.width / 2, node.height / 2)
                    nodeMenu.popup(setupGraph, p.x, p.y)
                }
                onEdgeRightClicked: {
                    var i
                    for (i = 0; i < nodeList.length; ++i)
                        nodeList[i].state = (nodeList[i] === edge.getSource() || nodeList[i] === edge.getDestination())
                                            ? "solid" : "transparent"
                    for (i = 0; i < edgeList.length; ++i)
                        edgeList[i].state = edgeList[i] === edge ? "solid" : "transparent"
                    edgeMenu.edge = edge
                    var q = mapToItem(setupGraph, pos.x, pos.y)
                    edgeMenu.popup(setupGraph, q.x, q.y)
                }
                onConnectorRequestEdgeCreation: {
                    Util.addEdge(topology, source, destination)
                    setupGraph.updateSelectedSubgraph()
                }
            }
        }

        Rectangle {
            id: preview
            Layout.minimumWidth: 200
            Layout.minimumHeight: 200
            height: 300
            color: "black"

            TabBar {
                id: previewTabs
                anchors.left: parent.left
                anchors.right: parent.right
                Repeater {
                    model: setupGraph.liveSetup ? setupGraph.liveSetup.scenes : null
                    TabButton {
                        text: metadata && metadata.name !== undefined ? String(metadata.name) : ""
                        width: implicitWidth
                        onReleased: previewStack.currentIndex = index
                    }
                }
            }

            StackLayout {
                id: previewStack
                anchors.top: previewTabs.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                Repeater {
                    id: canvases
                    model: setupGraph.liveSetup ? setupGraph.liveSetup.scenes.count : 0
                    Item {
                        id: canvas
                        objectName: "previewCanvas"
                        property Item scene: null
                        // A ratio that is no positive number would hide the scene.
                        readonly property real ratio: scene && isFinite(scene.aspectRatio) && scene.aspectRatio > 0
                                                      ? scene.aspectRatio : 1
                        readonly property alias frame: frame
                        Rectangle {
                            id: frame
                            objectName: "previewFrame"
                            anchors.centerIn: parent
                            color: "black"
                            width: canvas.height > 0 && canvas.width / canvas.height >= canvas.ratio
                                   ? canvas.height * canvas.ratio : canvas.width
                            height: canvas.height > 0 && canvas.width / canvas.height >= canvas.ratio
                                    ? canvas.height : canvas.width / canvas.ratio
                        }
                    }
                }
            }
        }
    }

    // Each new setup puts its scenes into the preview canvases.
    function placeScenes() {
        var live = liveSetup
        if (!live)
            return
        for (var i = 0; i < canvases.count && i < live.scenes.count; ++i) {
            var canvas = canvases.itemAt(i)
            var scene = live.scenes.get(i)
            if (!canvas || !scene)
                continue
            scene.parent = canvas.frame
            canvas.scene = scene
        }
    }
    Connections {
        target: setupGraph.liveSetup
        ignoreUnknownSignals: true
        function onInitialized() { Qt.callLater(setupGraph.placeScenes) }
    }
    Component.onCompleted: Qt.callLater(placeScenes)

    Connections {
        id: popupConnections
        property Item node: null
        ignoreUnknownSignals: true
        function onModelChanged() {
            if (popupConnections.node)
                popupConnections.node.update()
        }
    }

    Menu {
        id: nodeMenu
        property Item node: null
        onClosed: setupGraph.updateSelectedSubgraph()
        MenuItem {
            text: "Add View"
            enabled: !!nodeMenu.node && nodeMenu.node.fieldName === "scenes"
            onTriggered: setupGraph.createAndConnect("views")
        }
        MenuItem {
            text: "Add Camera"
            enabled: !!nodeMenu.node && nodeMenu.node.fieldName === "views"
            onTriggered: setupGraph.createAndConnect("cameras")
        }
        MenuItem {
            text: "Add Intrinsic"
            enabled: !!nodeMenu.node && Util.contains(["cameras", "views"], nodeMenu.node.fieldName)
            onTriggered: setupGraph.createAndConnect("intrinsics")
        }
        MenuItem {
            text: "Add Extrinsic"
            enabled: !!nodeMenu.node && Util.contains(["cameras", "views"], nodeMenu.node.fieldName)
            onTriggered: setupGraph.createAndConnect("extrinsics")
        }
        MenuItem {
            text: "Add Photometric"
            enabled: !!nodeMenu.node && nodeMenu.node.fieldName === "cameras"
            onTriggered: setupGraph.createAndConnect("photometrics")
        }
        MenuSeparator {}
        MenuItem {
            text: nodeMenu.node ? "Delete " + Util.capitalize(Util.singular_field_name[nodeMenu.node.fieldName])
                                : "Delete Node"
            onTriggered: setupGraph.deleteNode(nodeMenu.node)
        }
    }

    Menu {
        id: edgeMenu
        property Item edge: null
        onClosed: setupGraph.updateSelectedSubgraph()
        MenuItem {
            text: "Delete Edge"
            onTriggered: setupGraph.deleteEdge(edgeMenu.edge)
        }
    }

    Component { id: sceneDelegate; SceneNodeDelegate {} }
    Component { id: viewDelegate; ViewNodeDelegate {} }
    Component { id: cameraDelegate; CameraNodeDelegate {} }
    Component { id: intrinsicDelegate; IntrinsicNodeDelegate {} }
    Component { id: extrinsicDelegate; ExtrinsicNodeDelegate {} }
    Component { id: photometricDelegate; PhotometricNodeDelegate {} }

    // Out ports: a circle in the kind's colour on the node's right edge, the
    // referencing field's name left of it; it starts the connector. In
    // ports are not drawn.
    Component {
        id: portComponent
        Item {
            id: port
            property Item node: null
            property int type: 0
            property int dockType: 0
            property string name: ""
            property string label: ""
            property color color: "white"
            readonly property bool isOut: type === topology.outPort
            width: 10
            height: isOut ? 16 : 10
            x: isOut ? 0 : -5
            y: isOut ? 0 : -5

            Rectangle {
                id: circle
                visible: port.isOut
                width: 10
                height: 10
                radius: 5
                y: (port.height - height) / 2
                color: port.color
            }
            Label {
                visible: port.isOut
                anchors.right: circle.left
                anchors.rightMargin: 5
                y: (port.height - height) / 2
                text: port.label
                font.pixelSize: 11
                color: Material.color(Material.Grey)
            }
            MouseArea {
                enabled: port.isOut
                anchors.fill: parent
                anchors.margins: -3
                cursorShape: Qt.CrossCursor
                function at(mouse) { return mapToItem(topology, mouse.x, mouse.y) }
                onPressed: {
                    var c = port.mapToItem(topology, port.width / 2, port.height / 2)
                    topology.beginConnector(port.node, c.x, c.y)
                }
                onPositionChanged: { var p = at(mouse); topology.moveConnector(p.x, p.y) }
                onReleased: { var p = at(mouse); topology.endConnector(p.x, p.y) }
            }
        }
    }

    Component {
        id: edgeComponent
        Qan.GraphEdge {
            id: edge
            state: "solid"
            states: [
                State { name: "solid"; PropertyChanges { target: edge; opacity: 1 } },
                State { name: "transparent"; PropertyChanges { target: edge; opacity: 0.2 } }
            ]
            transitions: Transition { NumberAnimation { property: "opacity"; duration: 200 } }
        }
    }


    SceneEditor { id: scenePopup }
    ViewEditor { id: viewPopup }
    CameraEditor { id: cameraPopup }
    IntrinsicEditor { id: intrinsicPopup }
    ExtrinsicEditor { id: extrinsicPopup }
    PhotoMetricEditor { id: photometricPopup }
}
