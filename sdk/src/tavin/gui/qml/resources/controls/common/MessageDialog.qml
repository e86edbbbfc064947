// A modal message with one OK button: a severity glyph beside the text, and
// the details behind a "Detalis..." toggle when there are any.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import "../MaterialSymbolic.js" as Symbols

Dialog {
    id: dialog

    property string text: ""
    property string detailedText: ""
    property string icon: "INFO"

    readonly property var severities: ({
        "DEBUG": { glyph: Symbols.AlertBox, color: Material.color(Material.Grey) },
        "INFO": { glyph: Symbols.AlertCircle, color: Material.accent },
        "WARNING": { glyph: Symbols.Alert, color: Material.color(Material.Orange) },
        "ERROR": { glyph: Symbols.AlertOctagon, color: Material.color(Material.Red) },
        "FATAL": { glyph: Symbols.AlertOctagon, color: Material.color(Material.Red) }
    })
    readonly property var severity: severities[icon]

    modal: true
    standardButtons: Dialog.Ok
    anchors.centerIn: parent

    ColumnLayout {
        spacing: 10
        RowLayout {
            spacing: 15
            Label {
                objectName: "glyph"
                visible: dialog.severity !== undefined
                text: dialog.severity !== undefined ? dialog.severity.glyph : ""
                color: dialog.severity !== undefined ? dialog.severity.color : "transparent"
                font.family: "Material Design Icons"
                font.pixelSize: 40
            }
            Label {
                objectName: "text"
                Layout.maximumWidth: 500
                text: dialog.text
                wrapMode: Text.Wrap
            }
        }
        Button {
            id: toggle
            objectName: "detailsToggle"
            visible: dialog.detailedText.length > 0
            checkable: true
            flat: true
            text: "Detalis..."
        }
        Label {
            objectName: "details"
            visible: toggle.visible && toggle.checked
            Layout.maximumWidth: 500
            text: dialog.detailedText
            wrapMode: Text.Wrap
        }
    }
}
