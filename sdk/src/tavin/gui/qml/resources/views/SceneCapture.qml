// The scenes window's capture: videos of the shown scene or stream into
// the staging file, and snapshots of what the window shows. The hand-over
// of what was captured to the report store is the window's: it passes
// `videoCaptured`'s location to the store's importAttachment (moving the
// file) and registers `takeSnapshot` as the store's "snapshot" source.
import QtQuick 2.12
import Tavin 1.0
import "qrc:/Utility.js" as Utility

Item {
    id: capture

    // The scene or stream item being shown.
    property Item sourceItem: null
    // The report store's capturedVideoWidth.
    property int capturedVideoWidth: 1920
    property url location: Utility.settingsFileUrl(
        typeof tavinApplicationDataRoot === "undefined" ? "" : tavinApplicationDataRoot, "video_staging.mp4")
    readonly property bool recording: d.recording
    // From stop until the file is complete, and while a snapshot is taken.
    readonly property bool busy: d.stopping || d.grabbing
    // The recorder's input, for those who check its size.
    readonly property alias mirror: mirror
    readonly property size textureSize: textureSizeFor(capturedVideoWidth,
        sourceItem ? sourceItem.width : 0, sourceItem ? sourceItem.height : 0)

    // The staging file is complete: hand it over.
    signal videoCaptured(url location)

    // The width given, and the height that keeps the source's aspect
    // (1 when unknown) rounded down to a multiple of 8 for the encoder.
    function textureSizeFor(width, sourceWidth, sourceHeight) {
        var aspect = sourceWidth > 0 && sourceHeight > 0 ? sourceHeight / sourceWidth : 1
        return Qt.size(width, (width * aspect) & ~7)
    }

    function start() {
        if (d.recording || d.stopping || !sourceItem)
            return
        d.recording = true
        muxer.item = mirror
        muxer.start()
    }

    function stop() {
        if (!d.recording)
            return
        d.recording = false
        d.stopping = true
        muxer.stop()
    }

    // Grabs `item` as shown and gives the grab result (an image; saveToFile
    // writes it as PNG) to `callback`.
    function takeSnapshot(item, callback) {
        d.grabbing = true
        var started = item.grabToImage(function(result) {
            d.grabbing = false
            callback(result)
        })
        if (!started)
            d.grabbing = false
        return started
    }

    width: 10
    height: 10

    QtObject {
        id: d
        property bool recording: false
        property bool stopping: false
        property bool grabbing: false
    }

    ShaderEffectSource {
        id: mirror
        anchors.centerIn: parent
        width: 10
        height: 10
        sourceItem: capture.sourceItem
        textureSize: capture.textureSize
        format: ShaderEffectSource.RGBA
        recursive: true
        live: true
    }

    Muxer {
        id: muxer
        location: capture.location
        onStopped: {
            d.stopping = false
            capture.videoCaptured(location)
        }
    }
}
