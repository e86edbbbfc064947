// Shown in place of a camera's stream: a clock-face scale along the bottom
// of a panorama, one tick per 30 degrees of the camera's field of view,
// numbered by the hour the direction points at (turning with its yaw).
import QtQuick 2.12
import "qrc:/qf/stores"
import "qrc:/Utility.js" as Utility

Item {
    id: overlay

    property var settings: ({})
    property var modelData: null
    property var remoteSystemStore: MainStore.remoteSystemStore

    readonly property real angleSpacing: 30
    readonly property var intrinsic: Utility.findByName(remoteSystemStore ? remoteSystemStore.intrinsicsArray : null,
                                                        settings ? settings.intrinsic : null)
    readonly property var extrinsic: Utility.findByName(remoteSystemStore ? remoteSystemStore.extrinsicsArray : null,
                                                        settings ? settings.extrinsic : null)
    readonly property real fov: intrinsic && intrinsic.fov && isFinite(intrinsic.fov.value)
                                ? intrinsic.fov.value * 180 / Math.PI : 180
    readonly property int steps: Math.round(fov / angleSpacing)
    readonly property int tickCount: steps % 2 === 0 ? steps + 1 : steps
    readonly property real tickSpacing: steps > 0 ? width / steps - 5 : 0
    readonly property var yaw: extrinsic && extrinsic.orientation && isFinite(extrinsic.orientation.yaw)
                               ? extrinsic.orientation.yaw * 180 / Math.PI : null
    readonly property int offset: 11 - Math.floor(tickCount / 2) + (yaw === null ? 0 : Math.floor(yaw / angleSpacing))
    readonly property var labels: {
        var list = []
        for (var i = 0; i < tickCount; ++i)
            list.push(String((((i + offset) % 12) + 12) % 12 + 1))
        return list
    }

    width: 1024
    height: 512
    opacity: 0.5
    layer.enabled: true
    layer.format: ShaderEffectSource.RGBA
    layer.smooth: true

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 4
        color: "black"
    }
    Row {
        id: ticks
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2
        spacing: overlay.tickSpacing
        Repeater {
            model: overlay.labels
            delegate: Rectangle {
                width: 5
                height: 10
                color: "white"
                border.color: "black"
                border.width: 1
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.top
                    anchors.bottomMargin: 8
                    text: modelData
                    color: "white"
                    style: Text.Outline
                    styleColor: "black"
                    font.pointSize: 8
                }
            }
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 2
        color: "white"
    }
}
