// A text field with a floating label: the label sits in the field while it
// is empty and unfocused, and moves above the text otherwise.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2

TextField {
    id: control

    property string labelText: ""
    readonly property color lineColor: activeFocus ? Material.accentColor
                                                   : hovered ? Material.primaryTextColor : Material.hintTextColor

    font.pixelSize: 14
    leftPadding: 10
    rightPadding: 10
    bottomPadding: 10
    selectByMouse: true

    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             label.implicitHeight + topPadding + bottomPadding)
    implicitWidth: (implicitBackgroundWidth + leftInset + rightInset)
                   || Math.max(contentWidth, label.implicitWidth) + leftPadding + rightPadding

    background: Item {
        implicitWidth: underline.implicitWidth
        implicitHeight: 50

        Rectangle {
            width: parent.width
            height: underline.y
            color: control.Material.theme === Material.Dark ? "white" : "black"
            opacity: 0.05
            radius: 3
        }
        Rectangle {
            id: underline
            y: control.height - height - control.bottomPadding + 10
            width: parent.width
            implicitWidth: 120
            height: control.activeFocus || control.hovered ? 2 : 1
            color: control.lineColor
            radius: 3
        }
    }

    Text {
        id: label
        objectName: "floatingLabel"
        x: control.leftPadding
        width: control.width - control.leftPadding - control.rightPadding
        text: control.labelText
        font.family: control.font.family
        elide: Text.ElideRight
        horizontalAlignment: control.horizontalAlignment
        state: control.activeFocus || control.length > 0 ? "active" : "inactive"

        states: [
            State {
                name: "active"
                PropertyChanges {
                    target: label
                    y: -12
                    height: control.topPadding + 12
                    font.pixelSize: control.font.pixelSize * 0.8
                    verticalAlignment: Text.AlignBottom
                }
            },
            State {
                name: "inactive"
                PropertyChanges {
                    target: label
                    y: control.topPadding
                    height: control.height - control.topPadding - control.bottomPadding
                    font.pixelSize: control.font.pixelSize
                    verticalAlignment: Text.AlignVCenter
                }
            }
        ]
        transitions: [
            Transition {
                from: "active"; to: "inactive"
                SequentialAnimation {
                    PropertyAction { property: "verticalAlignment" }
                    ColorAnimation { target: label; property: "color"; duration: 1 }
                    NumberAnimation { properties: "y,height,font.pixelSize"; duration: 80; easing.type: Easing.InOutQuint }
                }
            },
            Transition {
                from: "inactive"; to: "active"
                SequentialAnimation {
                    PropertyAction { property: "verticalAlignment" }
                    ColorAnimation { target: label; property: "color"; duration: 1 }
                    NumberAnimation { properties: "y,height,font.pixelSize"; duration: 200; easing.type: Easing.InOutQuint }
                }
            }
        ]
        color: control.lineColor
    }
}
