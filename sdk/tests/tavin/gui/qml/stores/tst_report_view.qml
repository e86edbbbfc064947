// The report view over the real report store and event folders: age
// labels, the tabs' filters, the selection, the comment kept across a
// change of report, the password asked before a send and the dialog of a
// failed send; a picture of the grid and a playing clip.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtTest 1.2
import QuickFlux 1.1
import Tavin 1.0
import "qrc:/qf/actions"
import "qrc:/qf/stores"
import "qrc:/views"

Item {
    id: root
    width: 1200
    height: 700

    Material.theme: Material.Dark
    Material.accent: "#1bb7ea"

    readonly property var store: MainStore.reportStore
    property var received: []

    Connections {
        target: AppDispatcher
        function onDispatched(type, message) { root.received.push({type: type, message: message}) }
    }

    FileIO { id: files }

    Rectangle { anchors.fill: parent; color: "#303030" }
    Report { id: view; anchors.fill: parent }

    Rectangle { id: picture; width: 320; height: 200; color: "teal"; visible: false
        Rectangle { x: 40; y: 40; width: 120; height: 80; color: "orange" } }

    TestCase {
        name: "ReportView"
        when: windowShown

        function dispatched(type) { return received.filter(function(r) { return r.type === type }) }
        function find(name) { return findChild(view, name) }
        function findChildIn(item, name) { return findChild(item, name) }
        // Clicks a toolbar button once the toolbar has laid out its buttons
        // for the current selection.
        function clickTool(name) {
            var button = find(name)
            var toolbar = find("toolbar")
            tryVerify(function() { return button.visible && button.enabled && !isPolishScheduled(toolbar) }, 5000)
            mouseClick(button)
        }
        function stamp(secondsAgo) { return store.timeStampOf(new Date(Date.now() - secondsAgo * 1000)) }
        // An event folder with the reports, selected in the store.
        function openEvent(name, reports) {
            var path = store.eventsPath + name + "/"
            files.createFolder(path)
            files.writeContents(JSON.stringify({name: name, info: {}, reports: reports}), files.getPath(path + "event.json"))
            tryVerify(function() { return indexOfEvent(name) >= 0 }, 5000)
            store.currentEvent.select(indexOfEvent(name))
            verify(store.currentEvent.loaded)
            view.grid.currentIndex = -1
            return path
        }
        function indexOfEvent(name) {
            for (var i = 0; i < store.events.count; ++i)
                if (store.events.get(i, "fileName") === name)
                    return i
            return -1
        }
        function cellAt(index) {
            view.grid.positionViewAtIndex(index, GridView.Beginning)
            var grid = view.grid
            return grid.itemAtIndex ? grid.itemAtIndex(index) : grid.contentItem.children[index]
        }
        function report(ts, flags) {
            return Object.assign({timeStamp: ts, entries: {}, comment: "",
                                  emailed: false, archived: false}, flags || {})
        }


        function init() {
            received = []
            view.mode = "inbox"
            store.clearSelection()
            store.qsmtp_password = ""
        }

        function test_ageText_data() {
            var now = new Date(2026, 5, 15, 12, 0, 0)
            var before = function(seconds) { return new Date(now.getTime() - seconds * 1000) }
            return [
                {tag: "59 s", d1: before(59), now: now, text: "just now"},
                {tag: "61 s", d1: before(61), now: now, text: "1min"},
                {tag: "59 min", d1: before(59 * 60 + 59), now: now, text: "59min"},
                {tag: "2 h", d1: before(2 * 3600 + 5), now: now, text: "2h"},
                {tag: "23 h", d1: before(23 * 3600 + 3599), now: now, text: "23h"},
                {tag: "40 days", d1: new Date(2026, 4, 6, 12, 0, 0), now: now,
                 text: new Date(2026, 4, 6).toLocaleString(Qt.locale(), "MMM d")},
                {tag: "a year ago", d1: new Date(2025, 5, 14, 12, 0, 0), now: now,
                 text: new Date(2025, 5, 14).toLocaleDateString(Qt.locale(), Locale.ShortFormat)},
                {tag: "in the future", d1: new Date(now.getTime() + 3600000), now: now, text: "just now"}
            ]
        }

        function test_ageText(data) {
            compare(view.ageText(data.d1, data.now), data.text)
        }

        function test_tabFilters_data() {
            return [
                {tag: "inbox", mode: "inbox", shown: ["plain", "emailed"]},
                {tag: "sent", mode: "sent", shown: ["emailed", "both"]},
                {tag: "archive", mode: "archive", shown: ["archived", "both"]}
            ]
        }

        function test_tabFilters(data) {
            var names = {}
            names[stamp(100)] = "plain"
            names[stamp(200)] = "emailed"
            names[stamp(300)] = "archived"
            names[stamp(400)] = "both"
            var flags = {plain: {}, emailed: {emailed: true}, archived: {archived: true},
                         both: {emailed: true, archived: true}}
            var reports = Object.keys(names).map(function(ts) { return report(ts, flags[names[ts]]) })
            openEvent("Tabs", reports)
            var tabs = find("tabs")
            mouseClick(tabs.itemAt(["inbox", "sent", "archive"].indexOf(data.mode)))
            compare(view.mode, data.mode)
            compare(view.grid.count, data.shown.length)
            var shown = []
            for (var i = 0; i < view.grid.count; ++i) {
                var cell = cellAt(i)
                shown.push(names[store.currentEvent.reports.get(cell.reportIndex).timeStamp])
            }
            compare(shown, data.shown)
        }

        function test_tabChangeClearsTheSelection() {
            openEvent("Selectie", [report(stamp(10)), report(stamp(20))])
            mouseClick(cellAt(1), 20, 20, Qt.RightButton)
            compare(store.selectedReportsCount, 1)
            var check = findChildIn(cellAt(1), "check")
            verify(check.checked)
            mouseClick(find("tabs").itemAt(1))
            compare(store.selectedReportsCount, 0)
            mouseClick(find("tabs").itemAt(0))
            verify(!findChildIn(cellAt(1), "check").checked)
        }

        function test_commentIsKeptWhenAnotherReportBecomesCurrent() {
            var path = openEvent("Notities", [report(stamp(10)), report(stamp(20))])
            mouseClick(cellAt(0))
            compare(store.currentReport.index, 0)
            view.commentField.text = "tweede <b>rij</b>"
            mouseClick(cellAt(1))
            compare(store.currentReport.index, 1)
            compare(view.commentField.text, "")
            mouseClick(cellAt(0))
            compare(view.commentField.text, "tweede <b>rij</b>")
            var record = JSON.parse(files.readContents(files.getPath(path + "event.json")))
            compare(record.reports[0].comment, "tweede <b>rij</b>")
        }

        function test_commentFollowsItsReportWhenAReportIsTaken() {
            var older = stamp(20)
            openEvent("Verschuiving", [report(stamp(10)), report(older)])
            store.reportSources = []
            store.registerReportSource("map", function(callback) { picture.grabToImage(callback) })
            mouseClick(cellAt(1))
            compare(store.currentReport.model.timeStamp, older)
            view.commentField.text = "bij de oudste"
            AppDispatcher.dispatch("takeScreenshot", {})
            tryCompare(store.currentEvent.reports, "count", 3, 5000)
            compare(store.currentReport.index, 2)
            mouseClick(cellAt(0))
            compare(store.currentEvent.reports.get(2).timeStamp, older)
            compare(store.currentEvent.reports.get(2).comment, "bij de oudste")
            compare(store.currentEvent.reports.get(1).comment, "")
            store.reportSources = []
        }

        function test_sendAsksForThePasswordAndShowsAFailure() {
            openEvent("Verzenden", [report(stamp(10))])
            store.qsmtp_url = "smtp://127.0.0.1:1"
            store.qsmtp_ssl = 0
            store.qsmtp_user = "operator"
            mouseClick(cellAt(0), 20, 20, Qt.RightButton)
            clickTool("sendReports")
            var dialog = view.passwordDialog
            tryCompare(dialog, "opened", true)
            var field = findChildIn(dialog.contentItem, "passwordField")
            verify(field.activeFocus)
            keyClick("x")
            dialog.reject()
            tryCompare(dialog, "visible", false)
            compare(dispatched("sendReport").length, 0)
            compare(store.qsmtp_password, "")
            compare(field.text, "")

            clickTool("sendReports")
            tryCompare(dialog, "opened", true)
            keyClick("s")
            keyClick("t")
            keyClick(Qt.Key_Return)
            tryCompare(dialog, "visible", false)
            compare(store.qsmtp_password, "st")
            compare(dispatched("sendReport").length, 1)
            var error = view.sendErrorDialog
            tryCompare(error, "opened", true, 20000)
            compare(error.title, "Could not send the report")
            var toggle = findChildIn(error.contentItem, "detailsToggle")
            verify(toggle.visible)
            compare(toggle.text, "Detalis...")
            mouseClick(toggle)
            var details = findChildIn(error.contentItem, "details")
            verify(details.visible)
            compare(details.text, "CURLE_COULDNT_CONNECT")
            error.close()
            tryCompare(error, "visible", false)
            verify(!store.currentEvent.reports.get(0).emailed)
        }

        function test_newEventFormAndEventChoice() {
            var dialog = view.newEventDialog
            clickTool("createEvent")
            tryCompare(dialog, "opened", true)
            // Opening resets the answers to the properties' defaults.
            compare(dialog.answers.name, "Event")
            var nameField = null
            var stack = [dialog.contentItem]
            while (stack.length > 0 && !nameField) {
                var item = stack.pop()
                if (item.objectName === "text" && item.labelText === "Onderwerp")
                    nameField = item
                for (var c = 0; c < item.children.length; ++c)
                    stack.push(item.children[c])
                if (item.contentItem)
                    stack.push(item.contentItem)
            }
            verify(nameField)
            compare(nameField.text, "Event")
            nameField.forceActiveFocus()
            nameField.selectAll()
            keyClick("K")
            keyClick("a")
            keyClick("d")
            keyClick("e")
            keyClick(Qt.Key_Tab)
            compare(dialog.answers.name, "Kade")
            dialog.accept()
            // Its modal layer takes the clicks until it has gone.
            tryCompare(dialog, "visible", false, 5000)
            var created = dispatched("createEvent")
            compare(created.length, 1)
            compare(created[0].message.event.name, "Kade")
            compare(store.currentEvent.name, "Kade")
            tryCompare(find("eventName"), "text", "Kade", 5000)

            // Choosing another folder makes it current.
            openEvent("Andere", [])
            var combo = find("eventCombo")
            tryCompare(find("eventName"), "text", "Andere", 5000)
            var kade = indexOfEvent("Kade")
            combo.activated(kade)
            compare(store.currentEvent.name, "Kade")
            compare(view.grid.currentIndex, -1)
            openEvent("Derde", [])
            tryCompare(find("eventName"), "text", "Derde", 5000)

            Tools.openedUrls = []
            clickTool("openEventFolder")
            compare(Tools.openedUrls, [store.currentEvent.path])
        }

        function test_zz_gridAndPlayingClip() {
            var name = "Beeld"
            var path = store.eventsPath + name + "/"
            files.createFolder(path)
            var reports = []
            var saved = 0
            for (var i = 0; i < 5; ++i) {
                var ts = stamp(90 * (i + 1) * (i + 1) * 60)
                reports.push(report(ts, {emailed: i === 1, entries: {snapshot: ts + "_snapshot.png"}}))
                picture.grabToImage(function(result) { result.saveToFile(files.getPath(path + this) ); saved++ }.bind(ts + "_snapshot.png"))
            }
            var clipTs = stamp(30)
            verify(Tools.makeClip(files.getPath(path + clipTs + "_snapshot.mp4")))
            reports.unshift(report(clipTs, {entries: {snapshot: clipTs + "_snapshot.mp4"},
                                             comment: "Voertuig bij de brug"}))
            tryVerify(function() { return saved === 5 }, 5000)
            openEvent(name, reports)
            mouseClick(cellAt(0))
            compare(store.currentReport.isVideo, true)
            var clip = find("clip")
            verify(clip)
            var player = findChildIn(clip, "player")
            mouseClick(findChildIn(clip, "bigPlay"))
            tryVerify(function() { return player.position > 500 }, 10000)
            mouseMove(clip, clip.width / 2, clip.height - 10)
            tryVerify(function() { return findChildIn(clip, "clipControls").visible }, 5000)
            var image = grabImage(root)
            image.save(screenshotDir + "/report_view.png")
            player.pause()
        }
    }
}
