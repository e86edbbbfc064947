// A floating-label text field with an icon button at its right end
// (`buttonText` drawn in `buttonFont`); releasing the mouse on the button
// emits `buttonUsed`.
import QtQuick 2.12

MaterialTextField {
    id: control

    property string buttonText: ""
    property font buttonFont
    signal buttonUsed()

    rightPadding: 50

    Text {
        id: button
        objectName: "fileButton"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: control.buttonText
        font.family: control.buttonFont.family
        font.pixelSize: control.font.pixelSize * 1.5
        color: control.lineColor

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onReleased: control.buttonUsed()
        }
    }
}
