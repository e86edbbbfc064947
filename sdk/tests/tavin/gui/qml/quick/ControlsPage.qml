// A page of the common controls for looking at: both icon buttons, three
// level bars and one form control of each type, in the Material theme given
// by `dark`. Loaded by tst_page.qml; also the page of the screenshots.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import "qrc:/controls"

Pane {
    id: page
    property bool dark: true
    readonly property var descriptions: [
        { type: ["Alpha", "Beta", "Gamma"], name: "Combo", defaultValue: "Beta" },
        { type: "bool", name: "Switch", defaultValue: true, description: "A switch" },
        { type: "file", name: "File", defaultValue: "file:///tmp/report.pdf" },
        { type: "path", name: "Folder", defaultValue: "file:///tmp" },
        { type: "slider", name: "Slider", defaultValue: 0.25 },
        { type: "number", name: "Number", defaultValue: 42 },
        { type: "textarea", name: "Notes", defaultValue: "Some notes" },
        { type: "date", name: "Date", defaultValue: "2024-05-06" },
        { type: "range", name: "Range", defaultValue: [0.2, 0.7] },
        { type: "password", name: "Password", defaultValue: "secret" },
        { type: "text", name: "Camera name" },
        { type: "text", name: "Operator", defaultValue: "Ann" }
    ]

    Material.theme: dark ? Material.Dark : Material.Light
    Material.accent: Material.Teal
    width: 900
    height: 820

    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        RowLayout {
            SymbolicButton { symbol: "Cassette"; text: "Record" }
            SymbolicButton { symbol: "TrashCan"; text: "Delete" }
            SymbolicToolButton { symbol: "Restore"; text: "Restore" }
            SymbolicToolButton { symbol: "ArrowSplitVertical"; mirrorSymbol: true; text: "Split" }
            SymbolicButton { text: "Plain" }
        }
        ProgressIndicator { Layout.fillWidth: true; text: "Disk /data"; value: 0.42 }
        ProgressIndicator { Layout.fillWidth: true; text: "CPU"; value: 0.75 }
        ProgressIndicator { Layout.fillWidth: true; text: "Disk /rec"; value: 0.95 }
        GridLayout {
            columns: 3
            columnSpacing: 20
            rowSpacing: 16
            Layout.fillWidth: true
            Repeater {
                model: page.descriptions
                FormControlFactory {
                    Layout.preferredWidth: 270
                    model: modelData
                }
            }
        }
    }
}
