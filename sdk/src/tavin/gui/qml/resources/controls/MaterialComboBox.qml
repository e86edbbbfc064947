// A combo box with a floating label, in the style of MaterialTextField.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2

ComboBox {
    id: control

    property string labelText: ""
    readonly property bool open: popup.visible
    readonly property color lineColor: activeFocus || open ? Material.accentColor
                                                            : hovered ? Material.primaryTextColor : Material.hintTextColor

    implicitHeight: 50
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    font.pixelSize: 14

    indicator.rotation: open ? 180 : 0

    background: Item {
        implicitWidth: 120
        implicitHeight: 50

        Rectangle {
            anchors.fill: parent
            color: control.Material.theme === Material.Dark ? "white" : "black"
            opacity: 0.05
            radius: 3
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: control.activeFocus || control.hovered || control.open ? 2 : 1
            color: control.lineColor
        }
    }

    contentItem: TextField {
        topPadding: 20
        leftPadding: 0
        rightPadding: control.indicator.width
        text: control.editable ? control.editText : control.displayText
        enabled: control.editable
        autoScroll: control.editable
        readOnly: control.down
        inputMethodHints: control.inputMethodHints
        validator: control.validator
        font: control.font
        selectByMouse: true
        background: null
        verticalAlignment: Text.AlignVCenter
    }

    Text {
        id: label
        objectName: "floatingLabel"
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.top: parent.top
        anchors.topMargin: 5
        text: control.labelText
        font.family: control.font.family
        color: control.lineColor
        state: (control.editable ? control.editText : control.displayText).length > 0 ? "full" : "empty"
        states: [
            State {
                name: "empty"
                AnchorChanges { target: label; anchors.top: undefined; anchors.verticalCenter: control.verticalCenter }
                PropertyChanges { target: label; font.pixelSize: control.font.pixelSize }
            },
            State {
                name: "full"
                PropertyChanges { target: label; font.pixelSize: control.font.pixelSize * 0.8 }
            }
        ]
    }

    MouseArea {
        width: 35
        height: 35
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        hoverEnabled: true
        onReleased: control.open ? control.popup.close() : control.popup.open()
        Rectangle {
            anchors.fill: parent
            radius: 7
            color: control.Material.accentColor
            opacity: parent.containsMouse ? 0.1 : 0
        }
    }

    popup: Menu {
        y: control.height
        width: control.width + 2
        padding: 1
        topPadding: 0
        bottomPadding: 0
        height: Math.min(list.contentHeight, control.popupMaximumHeight)

        contentItem: ListView {
            id: list
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            ScrollBar.vertical: ScrollBar {
                width: 10
                policy: ScrollBar.AlwaysOn
                visible: list.contentHeight > list.height
                contentItem: Rectangle {
                    radius: 5
                    color: parent.pressed ? control.Material.accentColor : parent.hovered ? "#75ffffff" : "#55ffffff"
                }
            }
        }
        background: Pane {
            Material.elevation: 5
            Material.background: "#424242"
        }
    }

    // At most 0.8 of the height of the item named "root" where there is one.
    property real popupMaximumHeight: typeof root !== "undefined" && root ? root.height * 0.8 : 500
}
