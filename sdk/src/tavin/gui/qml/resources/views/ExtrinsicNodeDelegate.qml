// An extrinsic of the setup graph: its Euler angles while the orientation
// is given as Euler angles.
import QtQuick 2.12
import QtQuick.Controls 2.12

SetupNode {
    id: node
    width: 300
    height: 120

    property bool euler: false
    property real yaw: 0
    property real pitch: 0
    property real roll: 0

    function updateContent(m) {
        var o = m && m.count("orientation") > 0 ? m.get("orientation") : null
        euler = !!o && o.get("rotation_type") === 1
        var e = euler && o.count("euler") > 0 ? o.get("euler") : null
        yaw = e ? e.get("yaw") : 0
        pitch = e ? e.get("pitch") : 0
        roll = e ? e.get("roll") : 0
    }

    Column {
        objectName: "angles"
        visible: node.euler
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        Label { text: "yaw " + node.yaw.toFixed(2); color: "white" }
        Label { text: "pitch " + node.pitch.toFixed(2); color: "white" }
        Label { text: "roll " + node.roll.toFixed(2); color: "white" }
    }
}
