// The setup editor's graph of a projection setup message: one node per
// scene, view, camera, extrinsic, intrinsic and photometric element, one
// edge per reference between them. Every edit goes into the message through
// its wrapper; uids travel as lowercase hex text (getHex / setHex), as the
// live list models key their objects.
//
// Not a library script: it reaches the context names `quuid` and `qSetup`
// of whoever creates the view.

var nodeWidth = sc(300)
var nodeSpacing = sc(150)
var nodeInterval = nodeWidth + nodeSpacing
var verticalNodeSpacing = sc(150)

// Column order of the node kinds.
var fieldNames = ["scenes", "views", "cameras", "extrinsics", "intrinsics", "photometrics"]

// The field of an element that refers to a node of the kind.
var possibly_singular_field_name = {
    "extrinsics": "extrinsic",
    "intrinsics": "intrinsic",
    "photometrics": "photometric",
    "cameras": "camera",
    "views": "views",
    "scenes": "scenes"
}

var singular_field_name = {
    "extrinsics": "extrinsic",
    "intrinsics": "intrinsic",
    "photometrics": "photometric",
    "cameras": "camera",
    "views": "view",
    "scenes": "scene"
}

// References drawn as edges, in build order: source kind, destination kind.
var references = [
    ["scenes", "views"],
    ["views", "intrinsics"],
    ["views", "extrinsics"],
    ["views", "cameras"],
    ["cameras", "intrinsics"],
    ["cameras", "extrinsics"],
    ["cameras", "photometrics"]
]

// Out ports of each kind, top to bottom.
var outPorts = {
    "scenes": ["views"],
    "views": ["cameras", "intrinsics", "extrinsics"],
    "cameras": ["intrinsics", "extrinsics", "photometrics"]
}

// Material palette, shade 500.
var kindColors = {
    "scenes": "#03a9f4",       // LightBlue
    "views": "#4caf50",        // Green
    "cameras": "#f44336",      // Red
    "intrinsics": "#9c27b0",   // Purple
    "extrinsics": "#00bcd4",   // Cyan
    "photometrics": "#ff9800"  // Orange
}

function getColor(name) {
    return kindColors.hasOwnProperty(name) ? kindColors[name] : "white"
}

function capitalize(s) {
    s = String(s)
    return s.length > 0 ? s.charAt(0).toUpperCase() + s.slice(1) : s
}

// The single scale hook of the editor's lengths.
function sc(num) {
    return 1.0 * num
}

function contains(list, x) {
    return list.indexOf(x) >= 0
}

function removeElement(array, element) {
    for (var i = array.length - 1; i >= 0; --i)
        if (array[i] === element)
            array.splice(i, 1)
}

function uuid4() {
    return "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".replace(/[xy]/g, function(c) {
        var r = Math.random() * 16 | 0
        return (c === "x" ? r : (r & 0x3 | 0x8)).toString(16)
    })
}

// The text of a value: bytes as lowercase hex, anything else as itself.
function textAt(wrapper, fieldName, index) {
    var hex = wrapper.getHex(fieldName, index)
    return hex !== undefined ? hex : String(wrapper.get(fieldName, index))
}

function uidOf(element) {
    var hex = element ? element.getHex("uid") : undefined
    return hex !== undefined ? hex : ""
}

function rows(model, types) {
    var n = 0
    for (var i = 0; i < types.length; ++i)
        n = Math.max(n, model.count(types[i]))
    return n
}

function getDelegate(graph, fieldName) {
    return graph.delegates[fieldName]
}

function findNode(uid, nodeList) {
    var text = String(uid)
    for (var i = 0; i < nodeList.length; ++i)
        if (String(nodeList[i].uid) === text)
            return nodeList[i]
    return null
}

function nodesOf(graph, fieldName) {
    return graph.nodeList.filter(function(n) { return n.fieldName === fieldName })
}

function findIndex(wrapper, fieldName, value) {
    var n = wrapper.count(fieldName)
    for (var i = 0; i < n; ++i)
        if (wrapper.get(fieldName, i) === value)
            return i
    return -1
}

function findIndexS(wrapper, fieldName, value) {
    var n = wrapper.count(fieldName)
    for (var i = 0; i < n; ++i)
        if (textAt(wrapper, fieldName, i) === String(value))
            return i
    return -1
}

function findIndexByUid(wrapper, fieldName, uid) {
    var n = wrapper.count(fieldName)
    for (var i = 0; i < n; ++i)
        if (uidOf(wrapper.get(fieldName, i)) === String(uid))
            return i
    return -1
}

function findField(wrapper, field, uid) {
    var i = findIndexByUid(wrapper, field, uid)
    return i >= 0 ? wrapper.get(field, i) : null
}

function findPort(node, name, type) {
    for (var i = 0; i < node.ports.length; ++i)
        if (node.ports[i].name === name && node.ports[i].type === type)
            return node.ports[i]
    return null
}

function addPorts(graph, node) {
    var outs = outPorts[node.fieldName] || []
    for (var i = 0; i < outs.length; ++i) {
        var port = graph.insertPort(node, graph.rightDock, graph.outPort)
        port.name = outs[i]
        port.label = possibly_singular_field_name[outs[i]]
        port.color = getColor(outs[i])
    }
    var inPort = graph.insertPort(node, graph.leftDock, graph.inPort)
    inPort.name = node.fieldName
}

// A node of the kind over the element; its ports, then its content.
function makeNode(graph, fieldName, element, x, y) {
    var node = graph.insertNode(getDelegate(graph, fieldName))
    node.fieldName = fieldName
    node.kindColor = getColor(fieldName)
    node.uid = uidOf(element)
    node.x = x
    node.y = y
    addPorts(graph, node)
    node.model = element
    graph.nodeList.push(node)
    return node
}

function initNodes(wrapper, graph, field, delegate, start_x, start_y, delta_y) {
    var n = wrapper.count(field)
    for (var i = 0; i < n; ++i)
        makeNode(graph, field, wrapper.get(field, i), start_x, start_y + delta_y * i)
}

function addNode(model, graph, fieldName, uid) {
    var element = model.add(fieldName)
    if (!element)
        return null
    element.set("uid", uid)
    return makeNode(graph, fieldName, element, 0, 0)
}

function connect(graph, source, destination) {
    var edge = graph.insertEdge(source, destination, graph.edgeDelegate)
    graph.bindEdge(edge, findPort(source, destination.fieldName, graph.outPort),
                   findPort(destination, destination.fieldName, graph.inPort))
    edge.color = getColor(destination.fieldName)
    graph.edgeList.push(edge)
    return edge
}

// The edges from one source node to the nodes its element refers to in the
// field for that kind.
function buildEdges(graph, source, dst_field) {
    var element = source.model
    var field = possibly_singular_field_name[dst_field]
    if (!element || !element.hasMessage())
        return
    var values = []
    if (element.is_repeated(field)) {
        for (var j = 0; j < element.count(field); ++j)
            values.push(textAt(element, field, j))
    } else if (element.exists(field)) {
        values.push(textAt(element, field, 0))
    }
    var candidates = nodesOf(graph, dst_field)
    for (var k = 0; k < values.length; ++k) {
        var destination = findNode(values[k], candidates)
        if (destination)
            connect(graph, source, destination)
    }
}

function initEdges(model, graph, src_field, dst_field) {
    var sources = nodesOf(graph, src_field)
    for (var i = 0; i < sources.length; ++i)
        buildEdges(graph, sources[i], dst_field)
}

function addOrSet(wrapper, field, uid) {
    if (wrapper.is_repeated(field)) {
        wrapper.add(field, "")
        wrapper.setHex(field, uid, wrapper.count(field) - 1)
    } else {
        wrapper.setHex(field, uid)
    }
}

// Takes the edge out of the graph only; the message keeps its reference.
function dropEdge(graph, edge) {
    removeElement(graph.edgeList, edge)
    graph.removeEdge(edge)
}

function removeEdges(graph, source, dst_field) {
    var edges = graph.edgeList.slice()
    for (var i = 0; i < edges.length; ++i)
        if (edges[i].getSource() === source && edges[i].getDestination().fieldName === dst_field)
            dropEdge(graph, edges[i])
}

// Connects source to destination: the destination's uid joins (repeated) or
// replaces (singular) the source element's reference, and the source's
// edges to that kind are built again from the element.
function addEdge(graph, source, destination) {
    if (!source || !destination || !source.model)
        return
    addOrSet(source.model, possibly_singular_field_name[destination.fieldName], destination.uid)
    removeEdges(graph, source, destination.fieldName)
    buildEdges(graph, source, destination.fieldName)
}

// Deletes the edge and the reference it stands for.
function removeEdge(graph, edge) {
    var source = edge.getSource()
    var destination = edge.getDestination()
    var field = possibly_singular_field_name[destination.fieldName]
    if (source.model && source.model.hasMessage()) {
        var index = findIndexS(source.model, field, destination.uid)
        if (index >= 0)
            source.model.remove(field, index)
    }
    dropEdge(graph, edge)
}

function removeNode(model, graph, node) {
    var edges = graph.edgeList.slice()
    for (var i = 0; i < edges.length; ++i)
        if (edges[i].getSource() === node || edges[i].getDestination() === node)
            removeEdge(graph, edges[i])
    var index = findIndexByUid(model, node.fieldName, node.uid)
    if (index >= 0)
        model.remove(node.fieldName, index)
    removeElement(graph.nodeList, node)
    graph.removeNode(node)
}

function initGraph(model, graph) {
    graph.wrapper = model
    if (!model || !model.hasMessage())
        return
    var height = rows(model, fieldNames) * verticalNodeSpacing
    for (var i = 0; i < fieldNames.length; ++i) {
        var count = model.count(fieldNames[i])
        if (count === 0)
            continue
        var spacing = height / count
        initNodes(model, graph, fieldNames[i], getDelegate(graph, fieldNames[i]), i * nodeInterval, spacing / 2,
                  spacing)
    }
    for (var r = 0; r < references.length; ++r)
        initEdges(model, graph, references[r][0], references[r][1])
}

function clearEdges(graph) {
    var edges = graph.edgeList.slice()
    for (var i = 0; i < edges.length; ++i)
        dropEdge(graph, edges[i])
}

function clearNodes(graph) {
    var nodes = graph.nodeList.slice()
    for (var i = 0; i < nodes.length; ++i) {
        removeElement(graph.nodeList, nodes[i])
        graph.removeNode(nodes[i])
    }
}

function clearGraph(graph) {
    clearEdges(graph)
    clearNodes(graph)
}

function resetGraph(model, graph) {
    clearGraph(graph)
    initGraph(model, graph)
}

// Opens the drawer of the node's kind over its element, looked up again by
// uid; the connection refreshes the node when the drawer closes.
function propertiesEditor(graph, popups, node, connection) {
    var popup = popups[node.fieldName]
    if (!popup)
        return
    connection.target = popup
    connection.node = node
    popup.openPropertyEditor(graph.wrapper ? findField(graph.wrapper, node.fieldName, node.uid) : null, node)
}
