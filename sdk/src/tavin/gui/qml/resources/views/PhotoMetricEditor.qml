// The photometric drawer: hue, saturation, brightness and contrast, and a
// colour. The photometric message has none of these sub-messages, so the
// fields stay empty and write nothing.
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.3

PropertyEditor {
    id: editor
    width: 350

    ScrollView {
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth

        GridLayout {
            width: parent.width
            columns: 2
            columnSpacing: 12
            rowSpacing: 10
            anchors.margins: 30

            Label {
                Layout.columnSpan: 2
                Layout.margins: 30
                text: "Photometric"
                color: editor.Material.accent
                font.pixelSize: 19
            }
            Repeater {
                model: [["HSBC", "hue_saturation_brightness_contrast",
                         [["Hue", "hue"], ["Saturation", "saturation"], ["Brightness", "brightness"],
                          ["Contrast", "contrast"]]],
                        ["Color", "rgb", [["Red", "r"], ["Green", "g"], ["Blue", "b"]]]]
                delegate: GridLayout {
                    readonly property var section: modelData
                    Layout.columnSpan: 2
                    Layout.fillWidth: true
                    Layout.leftMargin: 30
                    Layout.rightMargin: 30
                    columns: 2
                    columnSpacing: 12
                    rowSpacing: 10
                    SectionLabel { text: section[0] }
                    Repeater {
                        model: section[2].length * 2
                        delegate: Loader {
                            readonly property var entry: section[2][Math.floor(index / 2)]
                            Layout.fillWidth: index % 2 === 1
                            sourceComponent: index % 2 === 0 ? labelComponent : fieldComponent
                            Component {
                                id: labelComponent
                                Label { text: entry[0]; horizontalAlignment: Text.AlignRight }
                            }
                            Component {
                                id: fieldComponent
                                DoubleField {
                                    Layout.columnSpan: 1
                                    fieldName: entry[1]
                                    modelWrapper: editor.sub(section[1])
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
