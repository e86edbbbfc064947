// Shown in place of a camera's stream: a frame whose black border grows as
// the camera's field of view narrows, lined inside in the camera's colour.
import QtQuick 2.12
import "qrc:/qf/stores"
import "qrc:/Utility.js" as Utility

Rectangle {
    id: outline

    property var settings: ({})
    property var modelData: null
    property var remoteSystemStore: MainStore.remoteSystemStore

    readonly property var intrinsic: Utility.findByName(remoteSystemStore ? remoteSystemStore.intrinsicsArray : null,
                                                        settings ? settings.intrinsic : null)
    readonly property real fov: intrinsic && intrinsic.fov && isFinite(intrinsic.fov.value)
                                ? intrinsic.fov.value * 180 / Math.PI : 180
    readonly property real zoom: 1.5 - fov / 120
    readonly property alias inner: inner

    width: 1024
    height: 512
    color: "transparent"
    opacity: 0.7
    layer.enabled: true
    layer.format: ShaderEffectSource.RGBA
    layer.smooth: true
    border.color: "black"
    border.width: Math.max(0, 23 * zoom)

    Rectangle {
        id: inner
        anchors.centerIn: parent
        width: parent.width - 3
        height: parent.height - 3
        color: "transparent"
        border.color: outline.settings && outline.settings.color ? outline.settings.color : "white"
        border.width: Math.max(0, outline.border.width - 4)
    }
}
