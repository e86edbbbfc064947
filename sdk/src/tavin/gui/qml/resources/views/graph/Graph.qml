// A small graph of node items joined by edges between their ports, for the
// setup editor. Nodes are items made from a delegate (with GraphNode's
// properties), ports items of `portDelegate` docked in a node's left or
// right column, edges items of an edge delegate (GraphEdge). With
// `connectorEnabled`, pressing an out port and releasing over another node
// asks for an edge (`connectorRequestEdgeCreation`); the graph makes none
// of its own. Lives inside a GraphView, which pans and zooms it.
import QtQuick 2.12

Item {
    id: graph

    readonly property int leftDock: 0
    readonly property int rightDock: 1
    readonly property int inPort: 0
    readonly property int outPort: 1

    property bool connectorEnabled: true
    property bool connectorCreateDefaultEdge: false
    property Component portDelegate: null
    property Component edgeDelegate: null
    // What new edges look like; an edge delegate may follow it.
    property var defaultEdgeStyle: ({lineType: "curved", dstShape: "arrow", dashed: false, lineWidth: 2})

    property var nodes: []
    property var edges: []
    // The node under the pointer, or null.
    property Item hoveredNode: null
    // True while a connector is dragged from a port.
    property bool connectorDragging: false
    property Item connectorSource: null
    property point connectorStart
    property point connectorEnd

    signal selectionChanged()
    signal nodeClicked(Item node)
    signal nodeRightClicked(Item node, point pos)
    signal edgeRightClicked(Item edge, point pos)
    signal connectorRequestEdgeCreation(Item source, Item destination)

    function insertNode(delegate) {
        var node = delegate.createObject(graph, {graph: graph})
        if (!node) {
            console.warn("Graph: cannot make a node: " + delegate.errorString())
            return null
        }
        nodes.push(node)
        return node
    }

    function insertPort(node, dock, type) {
        var column = dock === leftDock ? node.leftDock : node.rightDock
        var port = portDelegate.createObject(column, {node: node, type: type, dockType: dock})
        node.ports.push(port)
        return port
    }

    function insertEdge(source, destination, delegate) {
        var edge = delegate.createObject(graph, {source: source, destination: destination,
                                                 style: defaultEdgeStyle, z: -1})
        edges.push(edge)
        source.outNodes.push(destination)
        destination.inNodes.push(source)
        return edge
    }

    function bindEdge(edge, outPort, inPort) {
        edge.outPort = outPort
        edge.inPort = inPort
    }

    function takeOne(list, x) {
        var i = list.indexOf(x)
        if (i >= 0)
            list.splice(i, 1)
    }

    function removeEdge(edge) {
        if (edges.indexOf(edge) < 0)
            return
        takeOne(edges, edge)
        takeOne(edge.source.outNodes, edge.destination)
        takeOne(edge.destination.inNodes, edge.source)
        edge.destroy()
    }

    function removeNode(node) {
        if (nodes.indexOf(node) < 0)
            return
        edges.filter(function(e) { return e.source === node || e.destination === node })
             .forEach(function(e) { removeEdge(e) })
        takeOne(nodes, node)
        if (hoveredNode === node)
            hoveredNode = null
        node.destroy()
    }

    function clearSelection() {
        for (var i = 0; i < nodes.length; ++i)
            nodes[i].selected = false
        selectionChanged()
    }

    function selectNode(node) {
        for (var i = 0; i < nodes.length; ++i)
            nodes[i].selected = nodes[i] === node
        selectionChanged()
    }

    // The topmost node at a point of the graph, or null.
    function nodeAt(x, y) {
        for (var i = nodes.length - 1; i >= 0; --i) {
            var n = nodes[i]
            if (x >= n.x && x < n.x + n.width && y >= n.y && y < n.y + n.height)
                return n
        }
        return null
    }

    // The edge whose curve passes within `tolerance` of a point, or null.
    function edgeAt(x, y, tolerance) {
        for (var i = edges.length - 1; i >= 0; --i)
            if (edges[i].distanceTo(x, y) <= tolerance)
                return edges[i]
        return null
    }

    // From a point of the graph (the pressed port) of the source node.
    function beginConnector(node, x, y) {
        if (!connectorEnabled)
            return
        connectorSource = node
        connectorStart = Qt.point(x, y)
        connectorEnd = Qt.point(x, y)
        connectorDragging = true
    }

    function moveConnector(x, y) {
        if (connectorDragging)
            connectorEnd = Qt.point(x, y)
    }

    function endConnector(x, y) {
        if (!connectorDragging)
            return
        var source = connectorSource
        connectorDragging = false
        connectorSource = null
        var destination = nodeAt(x, y)
        if (destination && destination !== source)
            connectorRequestEdgeCreation(source, destination)
    }

    // The line that follows the pointer while a connector is dragged.
    GraphEdge {
        id: connectorLine
        visible: graph.connectorDragging && !!graph.connectorSource
        color: "white"
        style: ({lineType: "straight", dstShape: "none", dashed: true, lineWidth: 2})
        fixedStart: graph.connectorStart
        fixedEnd: graph.connectorEnd
        z: 10
    }
}
