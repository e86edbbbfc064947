// An intrinsic of the setup graph: its field of view and ratio.
import QtQuick 2.12
import QtQuick.Controls 2.12

SetupNode {
    id: node
    width: 180
    height: 100

    property real fovValue: 0
    property real fovRatio: 0

    function updateContent(m) {
        var fov = m && m.count("fov") > 0 ? m.get("fov") : null
        fovValue = fov ? fov.get("value") : 0
        fovRatio = fov ? fov.get("ratio") : 0
    }

    Column {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        Label { objectName: "fovLabel"; text: "fov " + node.fovValue.toFixed(2); color: "white" }
        Label { objectName: "ratioLabel"; text: "ratio " + node.fovRatio.toFixed(2); color: "white" }
    }
}
