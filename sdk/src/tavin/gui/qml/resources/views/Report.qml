// The events and their reports: a grid of the current event's reports in
// three tabs, the preview of the current one with its comment and video,
// and the commands on the selection. Everything it changes goes through
// the report store or its actions.
import QtQuick 2.12
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.2
import QtQuick.Dialogs 1.3 as D
import QtQuick.Layouts 1.3
import QtQml.Models 2.12
import Tavin 1.0
import Tavin.Media 1.0
import "qrc:/qf/actions"
import "qrc:/qf/stores"
import "qrc:/controls"
import "qrc:/controls/common"
import "qrc:/models"
import "qrc:/controls/MaterialSymbolic.js" as Symbols

Item {
    id: view

    property var store: MainStore.reportStore
    readonly property var currentEvent: store ? store.currentEvent : null
    readonly property var reports: currentEvent ? currentEvent.reports : null
    readonly property bool loaded: !!currentEvent && currentEvent.loaded
    readonly property bool sending: !!store && store.qsmtp.sending
    readonly property int selectedCount: store ? store.selectedReportsCount : 0

    // "inbox", "sent" or "archive".
    property string mode: "inbox"
    property date now: new Date()

    property alias grid: grid
    property alias passwordDialog: passwordDialog
    property alias newEventDialog: newEventDialog
    property alias sendErrorDialog: sendErrorDialog
    property alias commentField: commentField

    readonly property int minWidth: 500
    readonly property int minHeight: 300

    // The age of d1 seen at d2.
    function ageText(d1, d2) {
        var seconds = Math.max(0, (d2.getTime() - d1.getTime()) / 1000)
        if (seconds < 60)
            return "just now"
        if (seconds < 3600)
            return Math.floor(seconds / 60) + "min"
        if (seconds < 86400)
            return Math.floor(seconds / 3600) + "h"
        if (seconds < 365 * 86400)
            return d1.toLocaleString(Qt.locale(), "MMM d")
        return d1.toLocaleDateString(Qt.locale(), Locale.ShortFormat)
    }

    // Minutes and seconds of a time in ms, with hours from one hour on.
    function clockText(ms) {
        var total = Math.max(0, Math.floor(ms / 1000))
        var two = function(n) { return (n < 10 ? "0" : "") + n }
        var text = two(Math.floor(total / 60) % 60) + ":" + two(total % 60)
        return total >= 3600 ? two(Math.floor(total / 3600)) + ":" + text : text
    }

    function acceptedByMode(row) {
        if (mode === "sent")
            return row.emailed === true
        if (mode === "archive")
            return row.archived === true
        return row.archived !== true
    }

    function send() {
        if (!store.qsmtp_password)
            passwordDialog.open()
        else
            AppActions.sendReport()
    }

    // Send or Print for the current report alone.
    function onCurrentReport(action) {
        if (!store || store.currentReport.index < 0)
            return
        store.clearSelection()
        store.setSelection(store.currentReport.index, true)
        action()
    }

    onModeChanged: {
        if (store)
            store.clearSelection()
        filtered.update()
    }

    Timer {
        interval: 60000
        repeat: true
        running: view.visible
        onTriggered: view.now = new Date()
    }
    onVisibleChanged: if (visible) now = new Date()

    // --- Dialogs ---

    Report_NewEvent {
        id: newEventDialog
        objectName: "newEventDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        eventProperties: view.store ? view.store.eventProperties : []
    }

    Dialog {
        id: passwordDialog
        objectName: "passwordDialog"
        property bool wasAccepted: false
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Send report"
        standardButtons: Dialog.Ok | Dialog.Cancel
        onOpened: {
            wasAccepted = false
            passwordField.forceActiveFocus()
        }
        onAccepted: {
            wasAccepted = true
            view.store.qsmtp_password = passwordField.text
        }
        onClosed: {
            passwordField.text = ""
            if (wasAccepted)
                AppActions.sendReport()
            wasAccepted = false
        }
        ColumnLayout {
            anchors.fill: parent
            Label {
                Layout.maximumWidth: 400
                wrapMode: Text.Wrap
                text: "Insert the password for \"" + (view.store ? view.store.qsmtp_user : "")
                      + "\" to send the report via email."
            }
            TextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                placeholderText: "Password"
                onAccepted: passwordDialog.accept()
            }
        }
    }

    D.FileDialog {
        id: importDialog
        title: "Please choose a file to import"
        folder: shortcuts.home
        nameFilters: ["Media files (*.jpg *.png *.mp4)", "Image files (*.jpg *.png)", "Video files (*.mp4)",
                      "All files (*)"]
        onAccepted: view.store.importAttachment(fileUrl, false)
    }

    MessageDialog {
        id: sendErrorDialog
        objectName: "sendErrorDialog"
        parent: Overlay.overlay
        title: "Could not send the report"
        text: "An error occurrred while sending the report via e-mail."
        icon: "ERROR"
    }

    Connections {
        target: view.store ? view.store.qsmtp : null
        function onError(message) {
            sendErrorDialog.detailedText = message
            sendErrorDialog.open()
        }
    }

    Popup {
        id: eventInfo
        objectName: "eventInfo"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: false
        padding: 16
        ColumnLayout {
            Label { text: "Event information"; font.bold: true }
            Repeater {
                model: view.store ? view.store.eventProperties : []
                delegate: RowLayout {
                    readonly property var value: view.currentEvent && view.currentEvent.info
                                                 ? view.currentEvent.info[modelData.id] : undefined
                    Label { text: modelData.label + ":"; Layout.preferredWidth: 120 }
                    Label {
                        objectName: "info_" + modelData.id
                        text: value === undefined || value === null || String(value) === "" ? " - "
                              : view.store.propertyText(modelData, value)
                    }
                }
            }
        }
    }

    Popup {
        id: archivePopup
        objectName: "archivePopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 16
        ColumnLayout {
            Label { text: "Archive %1 reports?".arg(view.selectedCount) }
            Button {
                text: "Archive"
                onClicked: {
                    AppActions.archiveReport()
                    filtered.update()
                    archivePopup.close()
                }
            }
        }
    }

    // --- Without any event ---

    ColumnLayout {
        anchors.centerIn: parent
        visible: !!view.store && view.store.events.count === 0
        Label { text: "Create a new event"; Layout.alignment: Qt.AlignHCenter; font.pixelSize: 20 }
        Button {
            text: "Create new event."
            Layout.alignment: Qt.AlignHCenter
            onClicked: newEventDialog.open()
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        visible: !!view.store && view.store.events.count > 0
        spacing: 0

        // --- Toolbar ---

        RowLayout {
            id: toolbar
            objectName: "toolbar"
            Layout.fillWidth: true
            Layout.margins: 4
            // The event choice stays usable while no event is loaded.

            SymbolicToolButton {
                objectName: "eventInformation"
                enabled: view.loaded
                visible: view.selectedCount === 0
                symbol: "InformationOutline"
                text: "Event information"
                onClicked: eventInfo.open()
            }
            SymbolicToolButton {
                objectName: "importReport"
                enabled: view.loaded
                visible: view.selectedCount === 0
                symbol: "Import"
                text: "Import report"
                onClicked: importDialog.open()
            }
            SymbolicToolButton {
                objectName: "openEventFolder"
                enabled: view.loaded
                visible: view.selectedCount === 0
                symbol: "FolderOpen"
                text: "Open event folder"
                onClicked: Qt.openUrlExternally(view.currentEvent.path)
            }
            SymbolicToolButton {
                objectName: "unselectAll"
                enabled: view.loaded
                visible: view.selectedCount > 0
                symbol: "SelectOff"
                text: "Unselect all"
                onClicked: view.store.clearSelection()
            }
            Label {
                visible: view.selectedCount > 0
                text: view.selectedCount + " reports selected."
            }
            SymbolicToolButton {
                objectName: "archiveReports"
                enabled: view.loaded
                visible: view.selectedCount > 0 && view.mode !== "archive"
                symbol: "Archive"
                text: "Archive reports."
                onClicked: archivePopup.open()
            }
            SymbolicToolButton {
                objectName: "sendReports"
                visible: view.selectedCount > 0
                enabled: view.loaded && !view.sending
                symbol: "Send"
                text: "Send"
                onClicked: view.send()
            }
            SymbolicToolButton {
                objectName: "printReports"
                enabled: view.loaded
                visible: view.selectedCount > 0
                symbol: "Printer"
                text: "Print"
                onClicked: AppActions.printReport()
            }
            Item { Layout.fillWidth: true }
            ComboBox {
                id: eventCombo
                objectName: "eventCombo"
                Layout.preferredWidth: 260
                enabled: true
                model: view.store ? view.store.events : null
                textRole: "fileName"
                currentIndex: view.currentEvent ? view.currentEvent.index : -1
                displayText: !view.store || !view.store.events.isValid ? "?"
                             : currentIndex < 0 ? "Select an event..." : currentText
                contentItem: RowLayout {
                    spacing: 6
                    Label {
                        visible: eventCombo.currentIndex >= 0 && eventCombo.displayText !== "?"
                        leftPadding: 12
                        text: Symbols.Folder
                        font.family: "Material Design Icons"
                        font.pixelSize: 18
                    }
                    Label {
                        objectName: "eventName"
                        Layout.fillWidth: true
                        leftPadding: eventCombo.currentIndex >= 0 ? 0 : 12
                        text: eventCombo.displayText
                        elide: Text.ElideRight
                    }
                }
                delegate: ItemDelegate {
                    width: eventCombo.width
                    contentItem: RowLayout {
                        Label { text: model.fileName; Layout.fillWidth: true; elide: Text.ElideRight }
                        Label { text: view.ageText(model.fileModified, view.now); opacity: 0.7 }
                    }
                }
                onActivated: {
                    view.currentEvent.select(index)
                    grid.currentIndex = -1
                    // The store decides which event is current.
                    currentIndex = Qt.binding(function() { return view.currentEvent ? view.currentEvent.index : -1 })
                }
            }
            SymbolicToolButton {
                objectName: "createEvent"
                symbol: "FolderPlus"
                text: "Create new event."
                onClicked: newEventDialog.open()
            }
        }

        SplitView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: Qt.Horizontal

            // --- Grid ---

            Item {
                SplitView.minimumWidth: 200
                SplitView.preferredWidth: view.width * 0.55
                enabled: view.loaded

                TabBar {
                    id: tabs
                    objectName: "tabs"
                    width: parent.width
                    currentIndex: ["inbox", "sent", "archive"].indexOf(view.mode)
                    onCurrentIndexChanged: view.mode = ["inbox", "sent", "archive"][currentIndex]
                    TabButton { text: "Inbox" }
                    TabButton { text: "Sent" }
                    TabButton { text: "Archive" }
                }

                FilterDelegateModel {
                    id: filtered
                    model: view.reports
                    filter: function(row) { return view.acceptedByMode(row) }
                    delegate: reportCell
                }

                Connections {
                    target: view.reports
                    function onDataChanged() { filtered.update() }
                }

                GridView {
                    id: grid
                    objectName: "grid"
                    anchors.top: tabs.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 12
                    clip: true
                    currentIndex: -1
                    readonly property int columns: Math.max(1, Math.floor(width / 150))
                    cellWidth: width / columns
                    cellHeight: cellWidth
                    model: filtered
                    // The report of the current cell, as an index of the event's list.
                    onCurrentIndexChanged: {
                        var item = currentIndex >= 0 ? filtered.items.get(currentIndex) : null
                        view.store.currentReport.select(item ? item.unfilteredIndex : -1)
                    }
                    ScrollBar.vertical: ScrollBar {}
                }

                Component {
                    id: reportCell
                    Item {
                        id: cell
                        readonly property int reportIndex: DelegateModel.unfilteredIndex
                        readonly property string folder: view.store.targetFolder()
                        readonly property string snapshot: model.entries && model.entries.snapshot
                                                           ? folder + model.entries.snapshot : ""
                        readonly property bool selected: view.store.selectedReports.has(reportIndex)
                        width: grid.cellWidth
                        height: grid.cellHeight

                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: 3
                            color: "#20000000"
                            clip: true
                            Image {
                                anchors.fill: parent
                                visible: !view.store.isVideoPath(cell.snapshot)
                                source: visible ? cell.snapshot : ""
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                sourceSize.width: 300
                            }
                            VideoThumbnail {
                                anchors.fill: parent
                                visible: view.store.isVideoPath(cell.snapshot)
                                file: visible ? cell.snapshot : ""
                                timestamp: 1000
                            }
                        }
                        Label {
                            objectName: "age"
                            x: 8; y: 6
                            text: view.ageText(view.store.parseTimeStamp(model.timeStamp), view.now)
                            style: Text.Outline
                            styleColor: "#80000000"
                        }
                        Row {
                            x: 8
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 8
                            spacing: 4
                            Label { visible: model.emailed === true; text: Symbols.Send; font.family: "Material Design Icons"; font.pixelSize: 18 }
                            Label { visible: model.archived === true; text: Symbols.Archive; font.family: "Material Design Icons"; font.pixelSize: 18 }
                        }
                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            onClicked: {
                                if (mouse.button === Qt.RightButton)
                                    view.store.setSelection(cell.reportIndex, true)
                                else if (grid.currentIndex === index)
                                    view.store.setSelection(cell.reportIndex, !cell.selected)
                                else
                                    grid.currentIndex = index
                            }
                        }
                        CheckBox {
                            objectName: "check"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            checked: cell.selected
                            onToggled: {
                                view.store.setSelection(cell.reportIndex, checked)
                                checked = Qt.binding(function() { return cell.selected })
                            }
                        }
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: 2
                            visible: grid.currentIndex === index
                            color: "transparent"
                            border.color: Material.accent
                            border.width: 4
                            radius: 5
                        }
                    }
                }
            }

            // --- Preview ---

            Item {
                id: preview
                objectName: "preview"
                SplitView.fillWidth: true
                SplitView.minimumWidth: 200
                visible: !!view.store && view.store.currentReport.index >= 0
                readonly property var current: view.store ? view.store.currentReport : null
                readonly property real thumbSide: Math.min(300, height / 4, width * 0.3)

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 8
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.fillHeight: false
                        SymbolicToolButton {
                            objectName: "sendCurrent"
                            symbol: "Send"
                            text: "Send"
                            enabled: !view.sending
                            onClicked: view.onCurrentReport(view.send)
                        }
                        SymbolicToolButton {
                            objectName: "printCurrent"
                            symbol: "Printer"
                            text: "Print"
                            onClicked: view.onCurrentReport(function() { AppActions.printReport() })
                        }
                        Label {
                            objectName: "reportedOn"
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            text: preview.current && preview.current.model
                                  ? "Reported on " + preview.current.date.toLocaleString()
                                    + (preview.current.model.emailed ? " (sent) " : "") : ""
                        }
                    }
                    TextArea {
                        id: commentField
                        objectName: "commentField"
                        Layout.fillWidth: true
                        placeholderText: "Notes"
                        wrapMode: TextEdit.Wrap
                        onEditingFinished: view.keepComment()
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.fillHeight: false
                        visible: !!preview.current && (preview.current.topDownPath !== "" || preview.current.mapPath !== "")
                        ImageViewer {
                            visible: !!preview.current && preview.current.topDownPath !== ""
                            source: visible ? preview.current.topDownPath : ""
                            Layout.preferredWidth: preview.thumbSide
                            Layout.preferredHeight: preview.thumbSide
                        }
                        ImageViewer {
                            visible: !!preview.current && preview.current.mapPath !== ""
                            source: visible ? preview.current.mapPath : ""
                            Layout.preferredWidth: preview.thumbSide
                            Layout.preferredHeight: preview.thumbSide
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        ImageViewer {
                            anchors.fill: parent
                            visible: !!preview.current && !preview.current.isVideo
                            source: visible ? preview.current.snapshotPath : ""
                        }
                        Loader {
                            anchors.fill: parent
                            active: !!preview.current && preview.current.isVideo
                            sourceComponent: clipComponent
                        }
                    }
                }
            }
        }
    }

    Component {
        id: clipComponent
        Item {
            id: clip
            objectName: "clip"
            readonly property alias player: player
            focus: true
            property bool played: false

            function toggle() {
                if (player.playbackState === ClipPlayer.PlayingState) {
                    player.pause()
                } else {
                    played = true
                    player.play()
                }
            }

            Keys.onSpacePressed: toggle()
            Keys.onLeftPressed: player.seek(Math.max(0, player.position - 5000))
            Keys.onRightPressed: player.seek(player.position + 5000)

            ClipPlayer {
                id: player
                objectName: "player"
                anchors.fill: parent
                muted: true
                opengl: true
                fillMode: ClipPlayer.PreserveAspectFit
                autoLoad: true
                videoCodecPriority: ["CUDA"]
                backgroundColor: "transparent"
                source: view.store.currentReport.snapshotPath
            }
            VideoThumbnail {
                anchors.fill: parent
                visible: !clip.played
                file: view.store.currentReport.snapshotPath
                timestamp: 1000
            }
            MouseArea {
                id: hover
                anchors.fill: parent
                hoverEnabled: true
                onClicked: clip.forceActiveFocus()
            }
            RoundButton {
                objectName: "bigPlay"
                anchors.centerIn: parent
                visible: player.playbackState !== ClipPlayer.PlayingState
                width: 72; height: 72
                font.family: "Material Design Icons"
                font.pixelSize: 40
                text: Symbols.Play
                onClicked: clip.toggle()
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.verticalCenter
                anchors.topMargin: 44
                visible: player.errorString !== ""
                text: player.errorString
            }
            RowLayout {
                objectName: "clipControls"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: hover.containsMouse
                SymbolicToolButton { symbol: "Rewind"; text: "Jump backwards"; onClicked: player.seek(Math.max(0, player.position - 5000)) }
                SymbolicToolButton {
                    symbol: player.playbackState === ClipPlayer.PlayingState ? "Pause" : "Play"
                    text: player.playbackState === ClipPlayer.PlayingState ? "Pause" : "Play"
                    onClicked: clip.toggle()
                }
                SymbolicToolButton { symbol: "FastForward"; text: "Jump forwards"; onClicked: player.seek(player.position + 5000) }
                Label { text: view.clockText(player.position) + " / " + view.clockText(player.duration) }
                Slider {
                    Layout.fillWidth: true
                    from: 0
                    to: Math.max(1, player.duration)
                    value: player.position
                    onMoved: player.seek(value)
                }
                SymbolicToolButton {
                    symbol: player.muted ? "VolumeOff" : "VolumeHigh"
                    text: "Mute"
                    onClicked: player.muted = !player.muted
                }
            }
        }
    }

    // The comment field's text into the current report, when it changed.
    function keepComment() {
        var current = store ? store.currentReport : null
        if (!current || current.index < 0 || !current.model)
            return
        if (commentField.text !== current.model.comment)
            current.update({comment: commentField.text})
    }

    Connections {
        target: view.store ? view.store.currentReport : null
        function onBeforeChanged() { view.keepComment() }
        function onModelChanged() {
            var current = view.store.currentReport
            commentField.text = current.model ? current.model.comment : ""
        }
    }

    // --- While sending ---

    Rectangle {
        objectName: "sendingLayer"
        anchors.fill: parent
        visible: view.sending
        color: "#80000000"
        MouseArea { anchors.fill: parent; hoverEnabled: true }
        Column {
            anchors.centerIn: parent
            spacing: 8
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: view.sending }
            Label { text: "Sending..."; anchors.horizontalCenter: parent.horizontalCenter }
        }
    }
}
