// The "X", "Y", "Width", "Height" fields of an element's image plane; with a
// live object, each edit is written into its `imageplane` too.
import QtQuick 2.12
import QtQuick.Layouts 1.3

ColumnLayout {
    id: plane

    property var editor: null
    property var liveObject: null
    readonly property var planeWrapper: editor ? editor.sub("image_plane") : null

    Layout.columnSpan: 2
    Layout.fillWidth: true
    spacing: 10

    Repeater {
        model: [["X", "x"], ["Y", "y"], ["Width", "width"], ["Height", "height"]]
        DoubleField {
            objectName: "imagePlane_" + modelData[1]
            labelText: modelData[0]
            fieldName: modelData[1]
            modelWrapper: plane.planeWrapper
            inputMethodHints: modelData[1] === "width" ? Qt.ImhNone : Qt.ImhFormattedNumbersOnly
            callBack: function(text) { plane.editor.writeLive(plane.liveObject, "imageplane", modelData[1], text) }
        }
    }
}
