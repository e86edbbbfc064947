// The camera drawer: metadata, what it shows while edited (the graph node's
// picture source), its image plane (written also into the live camera).
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.3
import QtQuick.Dialogs 1.3
import "qrc:/controls/"
import "qrc:/fonts/"
import "qrc:/fonts/MaterialSymbolic.js" as FontUtil

PropertyEditor {
    id: editor
    readonly property var qCamera: live("cameras")
    readonly property var sourceTypes: ["Color", "Pipeline", "Image"]
    leftPadding: 15
    rightPadding: 15
    topPadding: 15
    bottomPadding: 0

    PropertyForm {
        anchors.fill: parent
        title: "Camera"
        SectionLabel { text: "Metadata" }
        StringField { labelText: "Name"; fieldName: "name"; modelWrapper: editor.sub("metadata") }
        StringField { labelText: "Description"; fieldName: "description"; modelWrapper: editor.sub("metadata") }
        SectionLabel { text: "Image Source" }
        MaterialComboBox {
            id: sourceBox
            objectName: "sourceType"
            Layout.columnSpan: 2
            Layout.fillWidth: true
            labelText: "Source"
            model: editor.sourceTypes
            currentIndex: editor.hasElement ? Math.max(0, Math.min(2, editor.wrapper.get("source_type"))) : 0
            onActivated: {
                if (!editor.hasElement)
                    return
                editor.wrapper.set("source_type", index)
                if (editor.node)
                    editor.node.sourceType = editor.sourceTypes[index]
            }
        }
        StringField { labelText: "Pipeline Source Query"; fieldName: "source"; modelWrapper: editor.sub() }
        MaterialFileField {
            id: fileField
            objectName: "imageSourceFile"
            Layout.columnSpan: 2
            Layout.fillWidth: true
            labelText: "Image Source File"
            text: editor.node && editor.node.imageURL !== undefined ? editor.node.imageURL : ""
            buttonText: FontUtil.FileImport
            buttonFont.family: Fonts.icons
            onButtonUsed: fileDialog.open()
            onEditingFinished: {
                if (!editor.hasElement)
                    return
                editor.wrapper.set("image_source", text)
                if (editor.node)
                    editor.node.imageURL = text
            }
        }
        SectionLabel { text: "Image Plane" }
        ImagePlaneFields { editor: editor; liveObject: editor.qCamera }
        SectionLabel { text: "Dynamic" }
        BoolField { text: "Image Plane"; fieldName: "dynamic"; modelWrapper: editor.sub("image_plane") }
    }

    FileDialog {
        id: fileDialog
        title: "Choose an image"
        nameFilters: ["JPEG (*.jpeg *.jpg)", "PNG (*.png)", "SVG (*.svg)", "All files (*)"]
        folder: shortcuts.home
        onAccepted: if (editor.node) editor.node.imageURL = String(fileUrl)
    }
}
