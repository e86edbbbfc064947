// Stands for the GStreamer plug-in's video item: the two properties the
// Debian plug-in has, and a picture of its size; the test sets
// `itemInitialized` as the plug-in does once its GL context is ready.
import QtQuick 2.12

Rectangle {
    property bool itemInitialized: false
    property bool forceAspectRatio: true
    implicitWidth: 64
    implicitHeight: 32
    color: Qt.rgba(0.3, 0, 0, 1)
}
