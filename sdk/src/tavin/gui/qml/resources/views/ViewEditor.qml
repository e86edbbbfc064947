// The view drawer: its image plane, written also into the live view.
import QtQuick 2.12
import QtQuick.Controls 2.12

PropertyEditor {
    id: editor
    readonly property var qView: live("views")
    leftPadding: 15
    rightPadding: 15
    topPadding: 15
    bottomPadding: 0

    PropertyForm {
        anchors.fill: parent
        title: "View"
        SectionLabel { text: "Image Plane" }
        ImagePlaneFields { editor: editor; liveObject: editor.qView }
        SectionLabel { text: "Dynamic" }
        BoolField { text: "Image Plane"; fieldName: "dynamic"; modelWrapper: editor.sub("image_plane") }
    }
}
