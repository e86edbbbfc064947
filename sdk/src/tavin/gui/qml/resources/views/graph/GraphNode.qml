// What every node item of a Graph has: selection, its ports and
// neighbours, the docks its ports sit in (set by the node's layout), and
// the pointer: a click selects it, a right click asks for its menu, a drag
// moves it, hovering marks it as the graph's hovered node.
import QtQuick 2.12

Item {
    id: node

    property Item graph: null
    property bool selected: false
    property var ports: []
    property var inNodes: []
    property var outNodes: []
    property Item leftDock: null
    property Item rightDock: null
    readonly property alias hovered: mouse.containsMouse

    onHoveredChanged: {
        if (!graph)
            return
        if (hovered)
            graph.hoveredNode = node
        else if (graph.hoveredNode === node)
            graph.hoveredNode = null
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        drag.target: node
        drag.threshold: 4
        onClicked: {
            if (!node.graph)
                return
            if (mouse.button === Qt.RightButton) {
                node.graph.nodeRightClicked(node, node.mapToItem(node.graph, mouse.x, mouse.y))
            } else {
                node.graph.selectNode(node)
                node.graph.nodeClicked(node)
            }
        }
    }
}
