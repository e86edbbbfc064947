// The playback control: a one-day timeline of the recordings with a grid
// that follows the zoom, a position slider, jump and play buttons and a
// calendar for the day. It changes nothing itself: seeks go out as
// "setPlaybackTime", the rest through the shared actions. Outside playback
// it offers the buttons that lead into playback instead.
import QtQuick 2.12
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls.Styles 1.4
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import "qrc:/qf/actions"
import "qrc:/qf/stores"
import "qrc:/models"
import ".."
import "../MaterialSymbolic.js" as Symbols

Item {
    id: selector

    // The playback store.
    property var model: null

    readonly property var configStore: MainStore.configStore
    readonly property bool playbackMode: !!configStore && configStore.playbackMode
    readonly property string locationPath: configStore ? configStore.recordingLocation.localFile : ""

    readonly property real maximumZoom: 24 / 0.5 - 0.5
    property real zoom: 1.0
    property date selectedDate: new Date()

    readonly property string dayKey: model ? model.getDateKey(selectedDate) : selectedDate.toISOString().split("T")[0]
    readonly property var dayBegin: {
        var parts = dayKey.split("-")
        return new Date(Number(parts[0]), Number(parts[1]) - 1, Number(parts[2]))
    }
    readonly property var dayEnd: new Date(dayBegin.getFullYear(), dayBegin.getMonth(), dayBegin.getDate() + 1)
    readonly property real duration: Math.max(0, dayEnd.getTime() - dayBegin.getTime() - 1)

    // A sixth of the visible span, in minutes; the span is taken whole (the
    // millisecond short of the day would turn 240 into 210).
    readonly property real division: (duration + 1) / 60000 / (zoom * 6)
    readonly property real stepMinutes: Math.max(5, division >= 30 ? Math.floor(division / 30) * 30
                                                                   : Math.floor(division / 5) * 5)
    readonly property real stepMilliseconds: stepMinutes * 60000
    readonly property int tickCount: duration > 0 ? Math.round(duration / stepMilliseconds) : 0

    readonly property real timelineWidth: flick.contentWidth
    readonly property alias timeline: timelineArea
    readonly property alias positionSlider: slider
    readonly property alias flickable: flick
    readonly property alias calendarDialog: calendarDialog
    readonly property alias overlay: overlay
    readonly property alias bars: bars
    readonly property alias playbackContent: playbackContent

    function timeText(date) {
        return Qt.formatDateTime(date, "yyyy-MM-dd hh:mm:ss")
    }

    function tickLabel(index) {
        var time = new Date(dayBegin.getTime() + index * stepMilliseconds)
        return time.getHours() + ":" + ("0" + time.getMinutes()).slice(-2)
    }

    function xOf(time) {
        return duration > 0 ? (time - dayBegin.getTime()) / duration * timelineWidth : 0
    }

    // The part of an interval inside the day, as x and width on the timeline.
    function barGeometry(min, max) {
        var start = Math.max(new Date(min).getTime(), dayBegin.getTime())
        var end = Math.min(new Date(max).getTime(), dayEnd.getTime())
        return {x: xOf(start), width: Math.max(3, duration > 0 ? (end - start) / duration * timelineWidth : 0),
                start: new Date(start)}
    }

    function overlapsDay(min, max) {
        return new Date(min).getTime() < dayEnd.getTime() && new Date(max).getTime() >= dayBegin.getTime()
    }

    function setZoom(value, limit) {
        var next = Math.max(1, limit ? Math.min(maximumZoom, value) : value)
        var old = zoom
        zoom = next
        flick.contentX = flick.contentX * next / old
    }

    function seek(date) {
        AppActions.setPlaybackTime(date)
    }

    function jump(milliseconds) {
        if (model)
            seek(new Date(model.currentPlaybackTime.getTime() + milliseconds))
    }

    function sliderValue() {
        return model && duration > 0 ? (model.currentPlaybackTime.getTime() - dayBegin.getTime()) / duration * 100 : 0
    }

    onDayBeginChanged: visibleIntervals.update()
    onSelectedDateChanged: visibleIntervals.update()

    FilterDelegateModel {
        id: visibleIntervals
        model: selector.model ? selector.model.intervals : null
        filter: function(interval) { return selector.overlapsDay(interval.min, interval.max) }
        delegate: Rectangle {
            id: bar
            readonly property var geometry: selector.barGeometry(model.min, model.max)
            x: geometry.x
            width: geometry.width
            y: hover.containsMouse ? slider.height / 2 : slider.height
            height: timelineArea.height - y - 9
            // Bars that start earlier lie above later ones.
            z: -new Date(model.min).getTime() / 1e12
            color: Material.accent
            opacity: 0.2
            MouseArea {
                id: hover
                anchors.fill: parent
                hoverEnabled: true
                onClicked: selector.seek(new Date(model.min))
            }
            ToolTip.visible: hover.containsMouse
            ToolTip.text: selector.timeText(new Date(model.min))
        }
    }

    ColumnLayout {
        id: playbackContent
        anchors.fill: parent
        visible: selector.playbackMode
        spacing: 0

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width * selector.zoom
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.horizontal: ScrollBar {}

            Item {
                id: timelineArea
                width: flick.contentWidth
                height: flick.height

                Slider {
                    id: slider
                    width: parent.width
                    from: 0
                    to: 100
                    live: false
                    value: selector.sliderValue()
                    onPressedChanged: {
                        if (pressed)
                            return
                        selector.seek(new Date(selector.dayBegin.getTime() + selector.duration * position))
                        value = Qt.binding(selector.sliderValue)
                    }
                }

                Repeater {
                    model: selector.tickCount
                    Item {
                        readonly property bool major: selector.tickLabel(index).slice(-3) === ":00"
                        x: selector.timelineWidth * index * selector.stepMilliseconds / selector.duration
                        y: slider.height
                        height: timelineArea.height - slider.height
                        opacity: major ? 0.6 : 0.4
                        Rectangle {
                            width: 1
                            height: parent.height
                            color: Material.foreground
                        }
                        Label {
                            x: 3
                            text: selector.tickLabel(index)
                            font.bold: parent.major
                        }
                    }
                }

                Repeater {
                    id: bars
                    model: visibleIntervals
                }
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                onWheel: selector.setZoom(selector.zoom + wheel.angleDelta.y / 120, true)
            }
            PinchArea {
                property real startZoom: 1
                anchors.fill: parent
                onPinchStarted: startZoom = selector.zoom
                onPinchUpdated: selector.setZoom(startZoom * pinch.scale, false)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            SymbolicButton {
                objectName: "jumpBackwards"
                text: "Jump backwards"
                symbol: "Restore"
                onClicked: selector.jump(-30000)
            }
            SymbolicButton { action: Actions.playPause }
            SymbolicButton {
                objectName: "jumpForwards"
                text: "Jump forwards"
                symbol: "Restore"
                mirrorSymbol: true
                onClicked: selector.jump(30000)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: selector.model ? selector.timeText(selector.model.currentPlaybackTime) : ""
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    visible: selector.locationPath !== ""
                    text: selector.locationPath
                    elide: Text.ElideLeft
                    opacity: 0.6
                }
            }
            SymbolicButton {
                text: "Select day"
                symbol: "Calendar"
                onClicked: calendarDialog.open()
            }
            SymbolicButton { action: Actions.playback }
            SymbolicButton { action: Actions.openRecordingLocation }
        }
    }

    Item {
        id: overlay
        anchors.fill: parent
        visible: !selector.playbackMode

        readonly property alias playbackButton: playbackButton
        readonly property alias pipelineButton: pipelineButton
        readonly property alias openPipelineButton: openPipelineButton

        RowLayout {
            anchors.centerIn: parent
            SymbolicButton {
                id: playbackButton
                action: Actions.playback
                visible: Actions.playback.enabled
                symbolSize: 50
                display: AbstractButton.TextBesideIcon
            }
            SymbolicButton {
                id: pipelineButton
                action: Actions.startStopPipeline
                visible: !Actions.playback.enabled && Actions.startStopPipeline.enabled
                symbolSize: 50
                display: AbstractButton.TextBesideIcon
            }
            SymbolicButton {
                id: openPipelineButton
                action: Actions.openPipeline
                visible: !Actions.startStopPipeline.enabled
                symbolSize: 50
                display: AbstractButton.TextBesideIcon
            }
        }
        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            Label {
                Layout.fillWidth: true
                visible: selector.locationPath !== ""
                text: selector.locationPath
                elide: Text.ElideLeft
                opacity: 0.6
            }
            SymbolicButton { action: Actions.openRecordingLocation }
        }
    }

    Dialog {
        id: calendarDialog
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        modal: true
        padding: 8

        readonly property alias calendar: calendar
        readonly property alias zoomSlider: zoomSlider

        ColumnLayout {
            C1.Calendar {
                id: calendar
                selectedDate: selector.selectedDate
                minimumDate: selector.model && selector.model.minimumDate ? selector.model.minimumDate
                                                                           : new Date(1970, 0, 1)
                maximumDate: selector.model && selector.model.maximumDate ? selector.model.maximumDate
                                                                           : new Date(7999, 11, 31)
                onReleased: {
                    selector.selectedDate = date
                    calendarDialog.close()
                }
                style: CalendarStyle {
                    gridVisible: false
                    background: Rectangle { color: calendarDialog.Material.background }
                    navigationBar: RowLayout {
                        ToolButton {
                            text: Symbols.ChevronLeft
                            font.family: "Material Design Icons"
                            ToolTip.text: "Previous month"
                            ToolTip.visible: hovered
                            onClicked: calendar.showPreviousMonth()
                        }
                        Label {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: styleData.title
                        }
                        ToolButton {
                            text: Symbols.ChevronRight
                            font.family: "Material Design Icons"
                            ToolTip.text: "Next month"
                            ToolTip.visible: hovered
                            onClicked: calendar.showNextMonth()
                        }
                        ToolButton {
                            text: "Today"
                            onClicked: {
                                selector.selectedDate = new Date()
                                calendarDialog.close()
                            }
                        }
                    }
                    dayOfWeekDelegate: Label {
                        horizontalAlignment: Text.AlignHCenter
                        text: Qt.locale().dayName(styleData.dayOfWeek, Locale.ShortFormat)
                        opacity: 0.6
                    }
                    dayDelegate: Rectangle {
                        readonly property bool recorded: !!selector.model && !!selector.model.dates
                                                         && selector.model.dates.hasOwnProperty(
                                                             selector.model.getDateKey(styleData.date))
                        color: styleData.selected ? Qt.rgba(calendarDialog.Material.accent.r,
                                                            calendarDialog.Material.accent.g,
                                                            calendarDialog.Material.accent.b, 0.3)
                                                  : "transparent"
                        border.color: styleData.selected ? calendarDialog.Material.accent : "transparent"
                        Label {
                            anchors.centerIn: parent
                            visible: styleData.visibleMonth
                            text: styleData.date.getDate()
                            color: parent.recorded ? calendarDialog.Material.accent
                                                   : calendarDialog.Material.foreground
                        }
                        Rectangle {
                            anchors.fill: parent
                            visible: !styleData.visibleMonth || !styleData.valid
                            color: calendarDialog.Material.background
                            opacity: 0.6
                        }
                    }
                }
            }
            Label { text: "Zoom" }
            Slider {
                id: zoomSlider
                Layout.fillWidth: true
                from: 1
                to: selector.maximumZoom
                stepSize: 0.05
                value: selector.zoom
                onMoved: selector.setZoom(value, true)
                ToolTip.visible: pressed
                ToolTip.text: (24 / value).toFixed(1) + "h"
            }
        }
    }
}
