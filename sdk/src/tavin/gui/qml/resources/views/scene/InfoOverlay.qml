// Shown in place of a camera's stream: its name, the time, and meters of
// sensor values read from pipeline outputs.
import QtQuick 2.12
import "qrc:/qf/stores"
import "qrc:/BaseTypeUtility.js" as BaseTypeUtility

Item {
    id: overlay

    property var settings: ({})
    property var modelData: null
    property var remoteSystemStore: MainStore.remoteSystemStore
    property var configStore: MainStore.configStore

    readonly property real aspect: settings && settings.aspectRatio > 0 ? settings.aspectRatio : 2.0
    readonly property string displayName: settings && settings.displayName ? settings.displayName
                                          : modelData && modelData.metadata && modelData.metadata.name
                                            ? modelData.metadata.name : "Unknown"

    height: 1024
    width: 1024 * aspect
    layer.enabled: true
    layer.format: ShaderEffectSource.RGBA
    layer.smooth: true

    Text {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 10
        color: "white"
        style: Text.Outline
        styleColor: "black"
        font.pointSize: overlay.settings && overlay.settings.fontSize > 0 ? overlay.settings.fontSize : 12
        text: overlay.displayName + " - "
              + (overlay.configStore ? overlay.configStore.currentTime.toLocaleString(Qt.locale()) : "")
    }

    Column {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 4
        Repeater {
            model: overlay.settings && Array.isArray(overlay.settings.sensors) ? overlay.settings.sensors : []
            delegate: Rectangle {
                id: meter
                readonly property var sensor: modelData
                readonly property real min: sensor.min !== undefined ? sensor.min : 0
                readonly property real max: sensor.max !== undefined ? sensor.max : 1
                property real value: min
                property var source: null
                readonly property real share: max > min ? Math.max(0, Math.min(1, (value - min) / (max - min))) : 0

                width: 100
                height: 9
                color: "transparent"
                border.color: "white"
                border.width: 1
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 1
                    color: "transparent"
                    border.color: "black"
                    border.width: 1
                }
                Rectangle {
                    x: meter.border.width
                    y: meter.border.width
                    height: meter.height - 2 * meter.border.width
                    width: Math.max(0, meter.width * meter.share - 2 * meter.border.width)
                    color: "white"
                }

                function read(message) {
                    var sensorMessage = message ? message.get("Sensors", sensor.index || 0) : null
                    var v = sensorMessage ? BaseTypeUtility.sensor.getValue(sensorMessage, 0) : null
                    value = v !== null && v !== undefined && isFinite(v) ? Number(v) : 0
                }
                function connectSource() {
                    if (!sensor.source || typeof tavin === "undefined" || !tavin || !tavin.presentation)
                        return
                    source = tavin.presentation.create_source(sensor.source, {}) || null
                    if (source)
                        source.notify.connect(read)
                }
                Connections {
                    target: overlay.remoteSystemStore
                    ignoreUnknownSignals: true
                    function onNewCatalog() { meter.connectSource() }
                }
            }
        }
    }
}
