// A view of the setup graph: its image plane as "width × height at (x, y)".
import QtQuick 2.12
import QtQuick.Controls 2.12

SetupNode {
    id: node
    width: 300
    height: 120
    showName: false

    property string planeText: ""

    function updateContent(m) {
        var p = m && m.count("image_plane") > 0 ? m.get("image_plane") : null
        function value(field) { return p && p.count(field) > 0 ? p.get(field) : 0 }
        planeText = value("width") + " \u00d7 " + value("height") + " at (" + value("x") + ", " + value("y") + ")"
    }

    Label {
        objectName: "planeLabel"
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: node.planeText
        color: "white"
    }
}
