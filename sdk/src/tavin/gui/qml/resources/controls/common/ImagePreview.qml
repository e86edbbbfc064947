pragma Singleton
// The one full-window preview of an image, fitted and smoothed on grey.
import QtQuick 2.12
import QtQuick.Window 2.3

Window {
    id: preview

    property url source

    function showPreview(url) {
        source = url
        showMaximized()
        raise()
    }

    width: 500
    height: 600
    title: source.toString().length > 0 ? source.toString() : "Image"
    color: "#888"

    Image {
        anchors.fill: parent
        source: preview.source
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
