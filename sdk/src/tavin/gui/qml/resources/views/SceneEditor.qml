// The scene drawer: metadata and the preview's aspect ratio.
import QtQuick 2.12
import QtQuick.Controls 2.12

PropertyEditor {
    id: editor
    leftPadding: 15
    rightPadding: 15
    topPadding: 15
    bottomPadding: 0

    PropertyForm {
        anchors.fill: parent
        title: "Scene"
        SectionLabel { text: "Metadata" }
        StringField { labelText: "Name"; fieldName: "name"; modelWrapper: editor.sub("metadata") }
        StringField { labelText: "Description"; fieldName: "description"; modelWrapper: editor.sub("metadata") }
        SectionLabel { text: "Preview" }
        DoubleField { labelText: "Aspect Ratio"; fieldName: "aspect_ratio"; modelWrapper: editor.sub() }
    }
}
