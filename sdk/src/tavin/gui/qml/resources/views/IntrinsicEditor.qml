// The intrinsic drawer: metadata, projection, field of view (written also
// into the live intrinsic: degrees in the message, radians there),
// distortion, image plane, offset and shear.
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.3

PropertyEditor {
    id: editor
    readonly property var qIntrinsic: live("intrinsics")
    readonly property real radiansPerDegree: 3.141592653589793 / 180
    leftPadding: 15
    rightPadding: 15
    topPadding: 15
    bottomPadding: 15

    PropertyForm {
        anchors.fill: parent
        title: "Intrinsic"
        ScrollBar.vertical.policy: ScrollBar.AlwaysOff
        SectionLabel { text: "Metadata" }
        StringField { labelText: "Name"; fieldName: "name"; modelWrapper: editor.sub("metadata") }
        StringField { labelText: "Description"; fieldName: "description"; modelWrapper: editor.sub("metadata") }
        SectionLabel { text: "Projection" }
        EnumField {
            objectName: "projection"
            labelText: "Projection Type"
            fieldName: "projection"
            modelWrapper: editor.sub()
            entries: [
                {text: "None", enumValue: 0}, {text: "Rectilinear", enumValue: 1},
                {text: "Equirectangular", enumValue: 2}, {text: "Fisheye Equidistant", enumValue: 3},
                {text: "Fisheye Equisolid", enumValue: 4}, {text: "Fisheye Stereographic", enumValue: 5}
            ]
        }
        SectionLabel { text: "Field of view" }
        DoubleField {
            objectName: "fovValue"
            labelText: "Value"
            fieldName: "value"
            modelWrapper: editor.sub("fov")
            callBack: function(text) { editor.writeLive(editor.qIntrinsic, "fov", "value", text, editor.radiansPerDegree) }
        }
        DoubleField {
            objectName: "fovRatio"
            labelText: "Ratio"
            fieldName: "ratio"
            modelWrapper: editor.sub("fov")
            callBack: function(text) { editor.writeLive(editor.qIntrinsic, "fov", "ratio", text) }
        }
        SectionLabel { text: "Distortion" }
        Repeater {
            model: ["a", "b", "c"]
            DoubleField { labelText: modelData.toUpperCase(); fieldName: modelData; modelWrapper: editor.sub("distortion", "panotools") }
        }
        SectionLabel { text: "Image Plane" }
        ImagePlaneFields { editor: editor }
        SectionLabel { text: "Offset" }
        Repeater {
            model: ["x", "y"]
            DoubleField {
                labelText: modelData.toUpperCase()
                fieldName: modelData
                modelWrapper: editor.sub("offset")
                callBack: function(text) { editor.writeLive(editor.qIntrinsic, "offset", modelData, text) }
            }
        }
        SectionLabel { text: "Shear" }
        Repeater {
            model: ["x", "y"]
            DoubleField {
                labelText: modelData.toUpperCase()
                fieldName: modelData
                modelWrapper: editor.sub("shear")
                callBack: function(text) { editor.writeLive(editor.qIntrinsic, "shear", modelData, text) }
            }
        }
        SectionLabel { text: "Dynamic" }
        BoolField { text: "Field of View"; fieldName: "dynamic"; modelWrapper: editor.sub("fov") }
        BoolField { text: "Image Plane"; fieldName: "dynamic"; modelWrapper: editor.sub("image_plane") }
        BoolField { text: "Offset"; fieldName: "dynamic"; modelWrapper: editor.sub("offset") }
        BoolField { text: "Shear"; fieldName: "dynamic"; modelWrapper: editor.sub("shear") }
    }
}
