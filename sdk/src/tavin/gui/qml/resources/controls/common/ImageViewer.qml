// An image fitted into its box; a click on the painted image (not on the
// margin around it) opens the full-window preview.
import QtQuick 2.12
import QtQuick.Controls 2.5
import "."

Image {
    id: viewer

    fillMode: Image.PreserveAspectFit
    asynchronous: true

    BusyIndicator {
        anchors.centerIn: parent
        running: viewer.status === Image.Loading
    }

    MouseArea {
        objectName: "imageArea"
        x: (viewer.width - viewer.paintedWidth) / 2
        y: (viewer.height - viewer.paintedHeight) / 2
        width: viewer.paintedWidth
        height: viewer.paintedHeight
        cursorShape: Qt.PointingHandCursor
        onClicked: ImagePreview.showPreview(viewer.source)
    }
}
