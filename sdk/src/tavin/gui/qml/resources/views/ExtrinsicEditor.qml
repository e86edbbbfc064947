// The extrinsic drawer: metadata, position (written also into the live
// extrinsic) and orientation; only Euler angles have fields.
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import QtQuick.Layouts 1.3

PropertyEditor {
    id: editor
    readonly property var qExtrinsic: live("extrinsics")
    readonly property var orientation: sub("orientation")
    property int rotationType: 1
    leftPadding: 15
    rightPadding: 15
    topPadding: 15
    bottomPadding: 0

    onOrientationChanged: rotationType = orientation ? orientation.get("rotation_type") : 1

    // The Euler angles' wrapper. Its fields are required: getting it makes
    // the sub-message, so the unset ones get the values a reader assumes
    // for them, and the message stays readable.
    function euler() {
        var e = sub("orientation", "euler")
        if (e)
            ["order", "yaw", "pitch", "roll"].forEach(function(f) { if (!e.exists(f)) e.set(f, 0) })
        return e
    }

    PropertyForm {
        anchors.fill: parent
        title: "Extrinsic"
        SectionLabel { text: "Metadata" }
        StringField { labelText: "Name"; fieldName: "name"; modelWrapper: editor.sub("metadata") }
        StringField { labelText: "Description"; fieldName: "description"; modelWrapper: editor.sub("metadata") }
        SectionLabel { text: "Position" }
        Repeater {
            model: ["x", "y", "z"]
            DoubleField {
                labelText: modelData.toUpperCase()
                fieldName: modelData
                modelWrapper: editor.sub("position")
                callBack: function(text) { editor.writeLive(editor.qExtrinsic, "position", modelData, text) }
            }
        }
        SectionLabel { text: "Orientation" }
        EnumField {
            objectName: "rotationType"
            labelText: "Type"
            fieldName: "rotation_type"
            modelWrapper: editor.orientation
            entries: [{text: "Euler", enumValue: 1}, {text: "Matrix", enumValue: 2}, {text: "Quaternion", enumValue: 3}]
            onActivated: editor.rotationType = entries[index].enumValue
        }
        EnumField {
            objectName: "eulerOrder"
            visible: editor.rotationType === 1
            labelText: "Order"
            fieldName: "order"
            modelWrapper: visible ? editor.euler() : null
            entries: [
                {text: "rpy/xyz", enumValue: 0}, {text: "ryp/xzy", enumValue: 1}, {text: "pry/yxz", enumValue: 2},
                {text: "pyr/yzx", enumValue: 3}, {text: "yrp/zxy", enumValue: 4}, {text: "ypr/zyx", enumValue: 5}
            ]
        }
        Repeater {
            model: [["Yaw", "yaw"], ["Pitch", "pitch"], ["Roll", "roll"]]
            DoubleField {
                visible: editor.rotationType === 1
                labelText: modelData[0]
                fieldName: modelData[1]
                modelWrapper: visible ? editor.euler() : null
            }
        }
        Label {
            objectName: "notAvailable"
            Layout.columnSpan: 2
            visible: editor.rotationType !== 1
            text: "UI element not avalable."
            color: Material.color(Material.Grey)
        }
        SectionLabel { text: "Dynamic" }
        BoolField { text: "Position"; fieldName: "dynamic"; modelWrapper: editor.sub("position") }
        BoolField { text: "Orientaton"; fieldName: "dynamic"; modelWrapper: editor.orientation }
    }
}
