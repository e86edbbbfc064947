// A calendar button: a click opens a month calendar anchored at the
// button's right edge; a day, or "Today", sets `selectedDate` and closes it.
import QtQuick 2.12
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls.Styles 1.4
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import "../MaterialSymbolic.js" as Symbols

ToolButton {
    id: button

    property date selectedDate: new Date()
    readonly property alias popup: popup
    readonly property alias calendar: calendar

    function selectToday() {
        selectedDate = new Date()
        popup.close()
    }

    text: Symbols.Calendar
    font.family: "Material Design Icons"
    font.pixelSize: 25
    ToolTip.visible: hovered
    ToolTip.text: "Select date"
    onClicked: popup.open()

    Popup {
        id: popup
        modal: false
        x: button.width - width
        y: button.height
        padding: 0

        C1.Calendar {
            id: calendar
            selectedDate: button.selectedDate
            dayOfWeekFormat: Locale.ShortFormat
            onReleased: {
                button.selectedDate = date
                popup.close()
            }
            style: CalendarStyle {
                navigationBar: RowLayout {
                    height: 40
                    ToolButton {
                        text: "<"
                        onClicked: control.showPreviousMonth()
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: styleData.title
                    }
                    ToolButton {
                        text: ">"
                        onClicked: control.showNextMonth()
                    }
                    RoundButton {
                        objectName: "todayButton"
                        text: Symbols.CalendarToday
                        font.family: "Material Design Icons"
                        ToolTip.visible: hovered
                        ToolTip.text: "Today"
                        onClicked: button.selectToday()
                    }
                }
                dayDelegate: Rectangle {
                    color: styleData.selected ? Qt.rgba(button.Material.accent.r, button.Material.accent.g,
                                                        button.Material.accent.b, 0.3) : "transparent"
                    border.color: styleData.selected ? button.Material.accent : "transparent"
                    Label {
                        anchors.centerIn: parent
                        text: styleData.date.getDate()
                    }
                    Rectangle {
                        anchors.fill: parent
                        color: "black"
                        opacity: 0.2
                        visible: !styleData.visibleMonth || !styleData.valid
                    }
                }
            }
        }
    }
}
