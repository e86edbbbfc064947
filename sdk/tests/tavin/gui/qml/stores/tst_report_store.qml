// The report store over real files in the engine's own data folder: event
// records, refused event names, reports taken from picture sources and
// imported from files, old and broken records, the settings file, printed
// PDFs and mails sent to a local SMTP server.
import QtQuick 2.12
import QtTest 1.2
import QuickFlux 1.1
import Tavin 1.0
import "qrc:/qf/actions"
import "qrc:/qf/stores"

Item {
    id: root
    width: 400
    height: 300

    readonly property var store: MainStore.reportStore
    readonly property string dataUrl: "file://" + tavinApplicationDataRoot
    property var received: []

    Connections {
        target: AppDispatcher
        function onDispatched(type, message) { root.received.push({type: type, message: message}) }
    }

    FileIO { id: files }

    Rectangle { id: redSource; width: 64; height: 48; color: "red" }
    Rectangle { id: blueSource; x: 70; width: 32; height: 32; color: "blue" }

    function grabber(item) { return function(callback) { item.grabToImage(callback) } }
    function logs(severity) {
        return received.filter(function(r) { return r.type === "log" && r.message.severity === severity })
                       .map(function(r) { return r.message.message })
    }
    function localPath(url) { return files.getPath(url) }
    // A new event of that name, made current.
    function makeEvent(name, extra) {
        AppDispatcher.dispatch("createEvent", {event: Object.assign({name: name}, extra || {})})
        return store.currentEvent.path
    }
    function wait2ms() { var t = Date.now(); while (Date.now() < t + 2) {} }

    TestCase {
        id: testCase
        name: "ReportStore"
        when: windowShown

        function init() {
            store.reportSources = []
            store.clearSelection()
            store.eventsPath = store.defaultEventsPath
            received = []
        }

        function test_startUpMakesTheDefaultEvent() {
            compare(store.defaultEventsPath, root.dataUrl + "/events/")
            compare(store.eventsPath, store.defaultEventsPath)
            var record = JSON.parse(files.readContents(localPath(store.defaultEventPath + "event.json")))
            compare(JSON.stringify(record), JSON.stringify({name: "default", info: {}, reports: []}))
        }

        function test_createEventWritesTheRecord() {
            var path = makeEvent("Brug 7", {Datum: "2026-03-01", Locatie: "Kade <3> & \"pier\""})
            compare(path, store.eventsPath + "Brug%207/")
            compare(files.readContents(localPath(path + "event.json")),
                    files.readContents(localPath(Qt.resolvedUrl("report_event.json"))))
            compare(store.currentEvent.name, "Brug 7")
            verify(store.currentEvent.loaded)
            // The folder list finds it, and the current event's place in it.
            tryVerify(function() { return store.currentEvent.index >= 0 }, 5000)
            compare(store.events.get(store.currentEvent.index, "fileName"), "Brug 7")
        }

        function test_refusedEventNames_data() {
            return [
                {tag: "existing folder", name: "Bestaand"},
                {tag: "parent folder", name: "../escape"},
                {tag: "slash", name: "a/b"},
                {tag: "backslash", name: "a\\b"},
                {tag: "two dots inside", name: "x..y"},
                {tag: "leading dot", name: ".hidden"},
                {tag: "control character", name: "tab\there"},
                {tag: "empty", name: ""}
            ]
        }

        function test_refusedEventNames(data) {
            if (!files.exists(store.eventsPath + "Bestaand/event.json"))
                makeEvent("Bestaand")
            var existing = files.readContents(localPath(store.eventsPath + "Bestaand/event.json"))
            var before = store.currentEvent.path
            received = []
            makeEvent(data.name, {Locatie: "elsewhere"})
            compare(logs("ERROR"), ["Cannot create event"])
            compare(store.currentEvent.path, before)
            compare(files.readContents(localPath(store.eventsPath + "Bestaand/event.json")), existing)
            verify(!files.exists(root.dataUrl + "/escape"))
            verify(!files.exists(store.eventsPath + "a"))
        }

        function test_takeScreenshotSavesEverySourceAndRecordsTheReport() {
            var path = makeEvent("Opname")
            store.registerReportSource("snapshot", grabber(redSource))
            store.registerReportSource("map", grabber(blueSource))
            store.currentEvent.reports.append({timeStamp: "2020-01-01_00-00-00-000", entries: {}, emailed: false,
                                                  comment: "", archived: false})
            store.setSelection(0, true)
            received = []
            AppDispatcher.dispatch("takeScreenshot", {})
            tryCompare(store.currentEvent.reports, "count", 2, 5000)
            var taken = store.currentEvent.reports.get(0)
            var ts = taken.timeStamp
            verify(/^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}$/.test(ts), ts)
            compare(taken.entries, {snapshot: ts + "_snapshot.png", map: ts + "_map.png"})
            var snapshot = Qt.createQmlObject("import QtQuick 2.12; Image {}", root)
            snapshot.source = path + ts + "_snapshot.png"
            compare(snapshot.sourceSize.width, 64)
            snapshot.source = path + ts + "_map.png"
            compare(snapshot.sourceSize.width, 32)
            snapshot.destroy()
            compare(logs("INFO"), [ts + " saved to '" + localPath(path) + ts + "_'"])
            compare(store.selectedReportsCount, 0)
            var record = JSON.parse(files.readContents(localPath(path + "event.json")))
            compare(record.reports[0].timeStamp, ts)
        }

        function test_takeScreenshotWithoutSourcesDoesNothing() {
            makeEvent("Leeg")
            AppDispatcher.dispatch("takeScreenshot", {})
            wait(50)
            compare(store.currentEvent.reports.count, 0)
            compare(logs("INFO"), [])
        }

        function test_importAttachment_data() {
            return [
                {tag: "mp4 with a map source", video: true, sources: ["map"], entries: ["map", "snapshot"]},
                {tag: "mp4 alone is recorded at once", video: true, sources: [], entries: ["snapshot"]},
                {tag: "png, the snapshot source is not asked", video: false, sources: ["snapshot"],
                 entries: ["snapshot"]}
            ]
        }

        function test_importAttachment(data) {
            var path = makeEvent("Import " + data.tag.split(" ")[0] + data.sources.length)
            var source = tavinApplicationDataRoot + (data.video ? "/clip.mp4" : "/still.png")
            if (data.video)
                verify(Tools.makeClip(source))
            else
                redSource.grabToImage(function(result) { result.saveToFile(source) })
            tryVerify(function() { return files.exists("file://" + source) }, 5000)
            for (var i = 0; i < data.sources.length; ++i)
                store.registerReportSource(data.sources[i], grabber(blueSource))
            store.importAttachment("file://" + source, false)
            tryCompare(store.currentEvent.reports, "count", 1, 5000)
            var ts = store.currentEvent.reports.get(0).timeStamp
            var entries = store.currentEvent.reports.get(0).entries
            compare(Object.keys(entries).sort(), data.entries)
            compare(entries.snapshot, ts + (data.video ? "_snapshot.mp4" : "_snapshot.png"))
            verify(files.exists(path + entries.snapshot))
            if (data.video)
                tryVerify(function() { return files.exists(path + ts + "_snapshot_thumb.png") }, 10000)
            else
                verify(!files.exists(path + ts + "_snapshot_thumb.png"))
            verify(files.exists("file://" + source), "copied, not moved")
            compare(logs("INFO").length, 1)
        }

        function test_importOfAMissingFileIsLogged() {
            makeEvent("Ontbreekt")
            store.importAttachment(root.dataUrl + "/nothing.mp4", true)
            compare(logs("ERROR"), ["Cannot import '" + root.dataUrl + "/nothing.mp4'"])
            compare(store.currentEvent.reports.count, 0)
        }

        function test_olderRecordsLoad() {
            var path = store.eventsPath + "Oud/"
            files.createFolder(path)
            files.writeContents(JSON.stringify({name: "Oud", info: {Plaats: "Delft"}, reports: [
                {timeStamp: "2019-05-01_10-00-00-000", comment: "first", emailed: true},
                {comment: "neither stamp nor entries"},
                {timeStamp: "2019-06-01_10-00-00-000", entries: {snapshot: "x.mp4"}, archived: true}
            ]}), localPath(path + "event.json"))
            tryVerify(function() {
                for (var i = 0; i < store.events.count; ++i)
                    if (store.events.get(i, "fileName") === "Oud") return true
                return false
            }, 5000)
            for (var i = 0; i < store.events.count; ++i)
                if (store.events.get(i, "fileName") === "Oud")
                    store.currentEvent.select(i)
            verify(store.currentEvent.loaded)
            compare(store.currentEvent.path, path)
            compare(store.currentEvent.info, {Plaats: "Delft"})
            var reports = store.currentEvent.reports
            compare(reports.count, 2)
            compare(reports.get(0).timeStamp, "2019-06-01_10-00-00-000")
            compare(reports.get(0).archived, true)
            compare(reports.get(1).entries, {map: "2019-05-01_10-00-00-000_map.png",
                                             snapshot: "2019-05-01_10-00-00-000_snapshot.png"})
            compare([reports.get(1).archived, reports.get(1).emailed], [false, true])
        }

        function test_aBrokenRecordIsNotWrittenOver() {
            var path = store.eventsPath + "Kapot/"
            files.createFolder(path)
            files.writeContents("{\"name\": \"Kapot\", \"reports\": [", localPath(path + "event.json"))
            store.currentEvent.path = path
            ignoreWarning(new RegExp("event.json: .*"))
            store.currentEvent.load()
            verify(!store.currentEvent.loaded)
            ignoreWarning(new RegExp("event.json was not read"))
            store.currentEvent.save()
            compare(files.readContents(localPath(path + "event.json")), "{\"name\": \"Kapot\", \"reports\": [")
        }

        function test_eventsPath_data() {
            return [
                {tag: "missing folder falls back", path: "missing", expected: "default"},
                {tag: "slash added", path: "elsewhere", make: true, expected: "elsewhere/"},
                {tag: "non-file URL falls back", path: "http://example.invalid/x/", expected: "default"}
            ]
        }

        function test_eventsPath(data) {
            makeEvent("Pad " + data.path.length)
            var url = data.path.indexOf(":") > 0 ? data.path : root.dataUrl + "/" + data.path
            if (data.make)
                files.createFolder(url + "/")
            store.eventsPath = url
            compare(store.eventsPath, data.expected === "default" ? store.defaultEventsPath
                                                                 : root.dataUrl + "/" + data.expected)
            compare(store.currentEvent.path, "")
            verify(store.events.isValid)
        }

        function test_settingsFileKeepsNoPassword() {
            store.qsmtp_password = "geheim"
            store.reportTitle = "Titel - "
            store.qsmtp_cc_adress = "cc@example.invalid"
            var file = tavinApplicationDataRoot + "/report_settings.json"
            tryVerify(function() {
                var text = files.readContents(file)
                return text.indexOf("Titel - ") >= 0 && text.indexOf("cc@example.invalid") >= 0
            }, 6000)
            var settings = JSON.parse(files.readContents(file))
            compare(settings.qsmtp_password, "")
            compare(settings.qsmtp_ssl, store.qsmtp_ssl)
            compare(settings.eventProperties.length, 12)
            verify(files.readContents(file).indexOf("geheim") < 0)
            store.qsmtp_password = ""
            store.reportTitle = "Orvane KPR Melding - "
        }

        function test_printReportToPdf() {
            var path = makeEvent("Druk", {Datum: "2026-03-01T12:00:00", Locatie: "<i>Kade</i>", Plaats: ""})
            store.registerReportSource("map", grabber(blueSource))
            AppDispatcher.dispatch("takeScreenshot", {})
            tryCompare(store.currentEvent.reports, "count", 1, 5000)
            store.currentReport.select(0)
            store.currentReport.update({comment: "<b> {title} & more"})
            var report = store.currentEvent.reports.get(0)
            verify(store.printReport(report, path + "printed"))
            var pdf = localPath(path + "printed.pdf")
            verify(Tools.run("pdfinfo", [pdf]).indexOf("Pages:") >= 0)
            var text = Tools.run("pdftotext", ["-layout", pdf, "-"])
            verify(text.indexOf("Orvane KPR Melding - ") >= 0, text)
            verify(text.indexOf("Onderwerp:") >= 0, text)
            verify(text.indexOf("<i>Kade</i>") >= 0, text)
            verify(text.indexOf("<b> {title} & more") >= 0, text)
            verify(text.indexOf("Plaats") < 0, "a property without value is left out")
            var date = store.parseTimeStamp(report.timeStamp).toLocaleDateString(Qt.locale(), Locale.ShortFormat)
            verify(text.indexOf(date) >= 0, date + " in " + text)
            verify(!store.printReport(report, root.dataUrl + "/no/such/folder/x.pdf"))

            // A clip whose still is missing is left out; the map still prints.
            var images = function(file) {
                return Tools.run("pdfimages", ["-list", file]).split("\n").filter(function(line) {
                    return /^\s*\d+\s+\d+\s+image/.test(line) }).length
            }
            compare(images(pdf), 1)
            store.currentReport.update({entries: {map: report.entries.map, snapshot: report.timeStamp + "_snapshot.mp4"}})
            verify(store.printReport(store.currentEvent.reports.get(0), path + "without_still.pdf"))
            compare(images(localPath(path + "without_still.pdf")), 1)
            verify(Tools.run("pdftotext", [localPath(path + "without_still.pdf"), "-"]).indexOf("Onderwerp:") >= 0)
        }

        function test_sendReportSendsEachReportWithItsOwnFiles() {
            var path = makeEvent("Mail")
            var clip = tavinApplicationDataRoot + "/mail_clip.mp4"
            verify(Tools.makeClip(clip))
            for (var i = 0; i < 3; ++i) {
                store.importAttachment("file://" + clip, false)
                wait2ms()
            }
            compare(store.currentEvent.reports.count, 3)
            store.qsmtp_url = Tools.startSmtp(localPath(path))
            store.qsmtp_ssl = 0
            store.qsmtp_from_adress = "from@example.invalid"
            store.qsmtp_to_adress = "to@example.invalid"
            for (i = 0; i < 3; ++i)
                store.setSelection(i, true)
            AppDispatcher.dispatch("sendReport", {})
            verify(store.qsmtp.sending)
            var seen = []
            for (i = 0; i < 3; ++i) {
                var mail = Tools.nextMail(20000).join("\n")
                var pdf = /name=report_(\S+)\.pdf encoding=base64 same/.exec(mail)
                var video = /name=(\S+)_snapshot\.mp4 encoding=base64 same/.exec(mail)
                verify(pdf && video, mail)
                compare(pdf[1], video[1])
                seen.push(pdf[1])
            }
            compare(seen.slice().sort(), [0, 1, 2].map(function(k) {
                return store.currentEvent.reports.get(k).timeStamp }).sort())
            tryVerify(function() {
                for (var k = 0; k < 3; ++k)
                    if (!store.currentEvent.reports.get(k).emailed) return false
                return true
            }, 10000)
            verify(!store.qsmtp.sending)
            var record = JSON.parse(files.readContents(localPath(path + "event.json")))
            compare(record.reports.map(function(r) { return r.emailed }), [true, true, true])
            Tools.stopSmtp()
        }

        SignalSpy { id: mailErrors; target: store.qsmtp; signalName: "error" }

        function test_failedSendIsLoggedAndLeavesTheReport() {
            makeEvent("Faal")
            store.registerReportSource("map", grabber(blueSource))
            AppDispatcher.dispatch("takeScreenshot", {})
            tryCompare(store.currentEvent.reports, "count", 1, 5000)
            store.qsmtp_url = "smtp://127.0.0.1:1"
            store.qsmtp_ssl = 0
            store.setSelection(0, true)
            mailErrors.clear()
            AppDispatcher.dispatch("sendReport", {})
            mailErrors.wait(20000)
            compare(mailErrors.signalArguments[0][0], "CURLE_COULDNT_CONNECT")
            compare(logs("ERROR"), ["CURL: CURLE_COULDNT_CONNECT"])
            verify(!store.qsmtp.sending)
            compare(store.currentEvent.reports.get(0).emailed, false)
        }

        function test_archiveAndSelection() {
            makeEvent("Archief")
            for (var i = 0; i < 3; ++i)
                store.currentEvent.reports.append({timeStamp: "2020-01-0" + (3 - i) + "_00-00-00-000", entries: {},
                                                      emailed: false, comment: "", archived: false})
            verify(store.setSelection(2, true))
            verify(store.setSelection(0, true))
            verify(!store.setSelection(1, false))
            compare(store.selectedReportsCount, 2)
            AppDispatcher.dispatch("archiveReport", {})
            compare(store.selectedReportsCount, 0)
            var record = JSON.parse(files.readContents(localPath(store.currentEvent.path + "event.json")))
            compare(record.reports.map(function(r) { return r.archived }), [true, false, true])
        }

        // Sorted by time, the folder list moves its rows while its count
        // stays: the current event's place follows them.
        function test_currentEventPlaceFollowsTheListWhenItsRowsMove() {
            makeEvent("Ouder")
            makeEvent("Jonger")
            tryVerify(function() { return store.currentEvent.index >= 0 }, 5000)
            compare(store.events.get(store.currentEvent.index, "fileName"), "Jonger")
            // One folder in and another out before the list looks again.
            verify(files.createFolder(store.eventsPath + "Nieuwste"))
            verify(files.move(store.eventsPath + "Ouder", root.dataUrl + "/Ouder-weg"))
            tryVerify(function() { return store.events.indexOf(store.eventsPath + "Nieuwste") >= 0 }, 5000)
            compare(store.events.get(store.currentEvent.index, "fileName"), "Jonger")
        }
    }
}
