// The common layout of the setup editor's nodes: a frame in the kind's
// colour, a title bar with the kind's name and the element's metadata name,
// a black content area (the delegate's children go there) with the out
// ports in a column at its top right, and the in port on the left side.
// "transparent" dims the whole node, "solid" shows it fully.
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import "qrc:/views/graph"
import "qrc:/views/SetupGraphView.js" as Util

GraphNode {
    id: node

    property string fieldName: ""
    property var model: null
    property string uid: ""
    property string name: ""
    property bool showName: true
    property color kindColor: Util.getColor(fieldName)
    default property alias content: contentArea.data
    readonly property alias contentItem: contentArea

    // Refreshes the labels from the element; delegates add their own.
    function update() {
        var m = node.model
        if (!m || !m.hasMessage()) {
            name = ""
            updateContent(null)
            return
        }
        name = m.count("metadata") > 0 ? String(m.get("metadata").get("name")) : ""
        uid = Util.uidOf(m)
        updateContent(m)
    }
    function updateContent(m) {}

    onModelChanged: update()

    leftDock: inDock
    rightDock: outDock
    state: "solid"
    states: [
        State { name: "solid"; PropertyChanges { target: node; opacity: 1 } },
        State { name: "transparent"; PropertyChanges { target: node; opacity: 0.4 } }
    ]
    transitions: Transition { NumberAnimation { property: "opacity"; duration: 200 } }

    Rectangle {
        id: frame
        anchors.fill: parent
        color: "transparent"
        border.width: 2
        border.color: node.kindColor
        radius: 3
    }

    Rectangle {
        id: titleBar
        x: 5
        y: 5
        width: parent.width - 10
        height: 30
        color: "#242424"
        border.width: 2
        border.color: node.kindColor
        radius: 3

        Label {
            id: kindLabel
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: Util.singular_field_name[node.fieldName] || ""
            font.bold: true
            color: node.kindColor
        }
        Label {
            objectName: "nameLabel"
            anchors.left: kindLabel.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: node.showName
            text: node.name
            elide: Text.ElideRight
            color: "white"
        }
    }

    Rectangle {
        id: contentArea
        x: 5
        y: titleBar.y + titleBar.height + 2
        width: parent.width - 10
        height: parent.height - y - 5
        color: "black"
        radius: 3
    }

    Column {
        id: outDock
        // The ports' circles sit on the right edge.
        anchors.right: parent.right
        anchors.rightMargin: -5
        y: contentArea.y + 5
        spacing: 4
        z: 2
    }

    Item {
        id: inDock
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 0
        height: 0
    }
}
