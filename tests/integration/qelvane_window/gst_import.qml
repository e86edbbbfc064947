// Loads only where GStreamer's Qt video module exists, then quits.
import QtQuick 2.12
import QtQuick.Window 2.3
import org.freedesktop.gstreamer.GLVideoItem 1.0

Window {
    visible: true
    title: "Qelvane"
    Component.onCompleted: Qt.quit()
}
