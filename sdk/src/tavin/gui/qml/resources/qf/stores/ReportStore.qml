// The operator's events and their reports. An event is a folder under
// `eventsPath` holding "event.json" and the pictures, videos and PDFs of its
// reports; a report is one moment taken from the registered picture sources
// (`registerReportSource`) or imported from a file, with a comment. The
// store prints, e-mails and archives reports; its settings are kept in
// "report_settings.json" (the mail password never).
import QtQuick 2.12
import Qt.labs.folderlistmodel 2.12
import QuickFlux 1.1
import Tavin 1.0
import "qrc:/qf/actions"
import "qrc:/Utility.js" as Utility

Store {
    id: store

    readonly property string dataRoot: typeof tavinApplicationDataRoot !== "undefined" ? tavinApplicationDataRoot : ""
    readonly property string defaultEventsPath: dataRoot ? Utility.settingsFileUrl(dataRoot, "events/") : ""
    readonly property string defaultEventPath: defaultEventsPath ? defaultEventsPath + "default/" : ""
    readonly property string stagingPath: dataRoot ? Utility.settingsFileUrl(dataRoot, "reports_staging/") : ""
    readonly property string timeStampFormat: "yyyy-MM-dd_HH-mm-ss-zzz"

    property string eventsPath: defaultEventsPath
    property alias currentEventPath: currentEventFile.path
    property var eventProperties: [
        {id: "name", label: "Onderwerp", type: "string", defaultValue: "Event"},
        {id: "Datum", label: "Datum", type: "date"},
        {id: "Locatie", label: "Locatie", type: "string"},
        {id: "Plaats", label: "Plaats", type: "string"},
        {id: "Bestuurder", label: "Bestuurder", type: "string"},
        {id: "BestuurderKld", label: "Kld", type: "string"},
        {id: "Commandant", label: "Commandant", type: "string"},
        {id: "CommandantKld", label: "Kld", type: "string"},
        {id: "Dienaar1", label: "Dienaar", type: "string"},
        {id: "Dienaar1Kld", label: "Kld", type: "string"},
        {id: "Dienaar2", label: "Dienaar", type: "string"},
        {id: "Dienaar2Kld", label: "Kld", type: "string"}
    ]
    property string reportTitle: "Orvane KPR Melding - "
    property int capturedVideoWidth: 1920
    property var reportSources: []
    property var selectedReports: new Set()
    readonly property int selectedReportsCount: selectedReports.size
    property bool started: false

    readonly property alias events: eventsModel
    readonly property alias currentEvent: currentEventFile
    readonly property alias currentReport: report
    readonly property alias documentPrinter: printerObject
    readonly property alias thumbnailExtractor: extractor

    property alias printer: printerObject.printer
    readonly property alias printers: printerObject.printers
    readonly property alias qsmtp: mail
    property alias qsmtp_url: mail.url
    property alias qsmtp_user: mail.user
    property alias qsmtp_password: mail.password
    property alias qsmtp_from_adress: mail.from_adress
    property alias qsmtp_from_name: mail.from_name
    property alias qsmtp_to_adress: mail.to_adress
    property alias qsmtp_ssl: mail.ssl
    property alias qsmtp_subject: mail.subject
    property alias qsmtp_cc_adress: mail.cc_adress
    property alias qsmtp_cc_name: mail.cc_name
    property alias qsmtp_inline_text: mail.inline_text
    property alias qsmtp_inline_html: mail.inline_html
    property alias qsmtp_ca_cert: mail.ca_cert
    property alias qsmtp_verbose: mail.verbose

    FileIO { id: files }

    DocumentPrinter { id: printerObject }

    // Stills wait here while the extractor works on one.
    property var stillQueue: []

    VideoThumbnailExtractor {
        id: extractor
        timestamp: 1000
        onFinished: store.nextStill()
    }

    function extractStill(source, destination) {
        stillQueue.push({source: source, destination: destination})
        if (stillQueue.length === 1)
            nextStill(true)
    }

    function nextStill(first) {
        if (!first)
            stillQueue.shift()
        while (stillQueue.length > 0) {
            if (extractor.extract(stillQueue[0].source, stillQueue[0].destination))
                return
            console.warn("Report: no still of '" + stillQueue[0].source + "'.")
            stillQueue.shift()
        }
    }

    Qsmtp {
        id: mail
        property bool sending: false
        // Sends whose results have not come back yet.
        property int pending: 0
        signal error(string message)
        subject: "Report"
        inline_text: "This is a report"
        inline_html: "<b>This</b> is a report."
    }

    FolderListModel {
        id: eventsModel
        // Whether `eventsPath` exists.
        property bool isValid: false
        showFiles: false
        showDirs: true
        showDotAndDotDot: false
        showOnlyReadable: true
        sortField: FolderListModel.Time
        // Sorted by time, rows move when a folder is written to while the
        // count stays: what looks rows up by position follows this.
        property int revision: 0
        onRowsInserted: revision++
        onRowsRemoved: revision++
        onRowsMoved: revision++
        onModelReset: revision++
        onDataChanged: revision++
    }

    // --- Paths and names ---

    function log(severity, text) { AppActions.log(severity, text) }

    function isVideoPath(path) { return /\.mp4$/i.test(String(path)) }

    function timeStampOf(date) { return date.toLocaleString(Qt.locale("C"), timeStampFormat) }

    function parseTimeStamp(timeStamp) { return Date.fromLocaleString(Qt.locale("C"), timeStamp, timeStampFormat) }

    // A name that stays one folder inside the events folder.
    function isSafeEventName(name) {
        if (typeof name !== "string" || name.length === 0 || name.charAt(0) === "."
                || name.indexOf("/") >= 0 || name.indexOf("\\") >= 0 || name.indexOf("..") >= 0)
            return false
        for (var i = 0; i < name.length; ++i) {
            var code = name.charCodeAt(i)
            if (code < 0x20 || code === 0x7f)
                return false
        }
        return true
    }

    // Where new reports go: the current event, or the staging folder.
    function targetFolder() { return currentEventFile.path ? currentEventFile.path : stagingPath }

    function pointEventsModel() {
        eventsModel.isValid = files.exists(eventsPath)
        eventsModel.folder = ""
        eventsModel.folder = eventsPath
    }

    onEventsPathChanged: {
        var path = String(eventsPath)
        if (path && path.charAt(path.length - 1) !== "/")
            path += "/"
        if (!path || !files.exists(path))
            path = defaultEventsPath
        if (path !== eventsPath) {
            eventsPath = path
            return
        }
        pointEventsModel()
        if (started && !persister.loading)
            currentEventFile.path = ""
    }

    // --- Text for the printed page ---

    // User text as page text: markup characters and the template's
    // placeholder braces are escaped, line breaks kept.
    function escapeHtml(value) {
        return String(value).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                            .replace(/"/g, "&quot;").replace(/'/g, "&#39;").replace(/{/g, "&#123;")
                            .replace(/}/g, "&#125;").replace(/\r?\n/g, "<br/>")
    }

    function propertyText(property, value) {
        if (property.type === "date") {
            var date = new Date(value)
            if (!isNaN(date.getTime()))
                return date.toLocaleDateString(Qt.locale(), Locale.ShortFormat)
        }
        return String(value)
    }

    function informationTable(info) {
        var rows = ""
        for (var i = 0; i < eventProperties.length; ++i) {
            var property = eventProperties[i]
            var value = info ? info[property.id] : undefined
            if (value === undefined || value === null || String(value) === "")
                continue
            rows += "<tr><td>" + escapeHtml(property.label) + ":&nbsp; &nbsp;<td>"
                    + escapeHtml(propertyText(property, value)) + "</tr>"
        }
        return "<table width=\"100%\">" + rows + "</table>"
    }

    // Prints one report on the selected printer, or into the PDF file
    // `destination` when given; whether it was printed.
    function printReport(reportObject, destination) {
        if (!reportObject)
            return false
        var folder = targetFolder()
        var date = parseTimeStamp(reportObject.timeStamp)
        var title = reportTitle + (isNaN(date.getTime()) ? "" : date.toLocaleString(Qt.locale(), Locale.ShortFormat))
        var text = [
            {id: "{comment}", value: informationTable(currentEventFile.info) + escapeHtml(reportObject.comment || "")},
            {id: "{title}", value: escapeHtml(title)}
        ]
        var images = []
        var entries = reportObject.entries || {}
        for (var id in entries) {
            var file = folder + entries[id]
            if (isVideoPath(file)) {
                file = file.replace(/\.mp4$/i, "_thumb.png")
                if (!files.exists(file))
                    continue
            }
            images.push({id: "report://" + id, path: files.getPath(file)})
        }
        var resources = {text: text, images: images}
        return destination ? printerObject.print(destination, resources) : printerObject.print(resources)
    }

    // --- Selection ---

    function setSelection(index, value) {
        var next = new Set(selectedReports)
        if (value)
            next.add(index)
        else
            next.delete(index)
        selectedReports = next
        return selectedReports.has(index)
    }

    function clearSelection() {
        if (selectedReports.size > 0)
            selectedReports = new Set()
    }

    // The selected reports as objects, in selection order.
    function selectedReportObjects() {
        var chosen = []
        selectedReports.forEach(function(index) {
            if (index >= 0 && index < currentEventFile.reports.count)
                chosen.push(currentEventFile.reports.get(index))
        })
        return chosen
    }

    function reportIndexOf(timeStamp) {
        for (var i = 0; i < currentEventFile.reports.count; ++i)
            if (currentEventFile.reports.get(i).timeStamp === timeStamp)
                return i
        return -1
    }

    // --- Taking and importing reports ---

    function registerReportSource(id, fun) {
        var sources = reportSources.slice()
        sources.push({id: id, fun: fun})
        reportSources = sources
    }

    // Asks the sources (all but those in `skip`) for their pictures, saves
    // each in the folder and records the report once the last one is saved,
    // or at once when none is asked.
    function recordReport(folder, timeStamp, entries, skip) {
        var eventPath = currentEventFile.path
        var asked = reportSources.filter(function(source) { return skip.indexOf(source.id) < 0 })
        var waiting = asked.length
        var done = function() {
            log("INFO", timeStamp + " saved to '" + files.getPath(folder) + timeStamp + "_'")
            // A report finished after another event became current stays in
            // its folder but not in that event's list.
            if (currentEventFile.path !== eventPath)
                return
            currentEventFile.reports.insert(0, {timeStamp: timeStamp, entries: entries, emailed: false,
                                                comment: "", archived: false})
            if (report.model)
                report.index = reportIndexOf(report.model.timeStamp)
            currentEventFile.save()
            clearSelection()
        }
        if (waiting === 0) {
            done()
            return
        }
        asked.forEach(function(source) {
            var saved = function(result) {
                var name = timeStamp + "_" + source.id + ".png"
                if (result && result.saveToFile(files.getPath(folder + name)))
                    entries[source.id] = name
                else
                    console.warn("Report: the picture of '" + source.id + "' was not saved.")
                if (--waiting === 0)
                    done()
            }
            // A source that cannot grab now (hidden, no window) says so by
            // returning false; its callback would never come.
            if (source.fun(saved) === false)
                saved(null)
        })
    }

    function takeScreenshot() {
        if (reportSources.length === 0)
            return
        var folder = targetFolder()
        files.createFolder(folder)
        recordReport(folder, timeStampOf(new Date()), {}, [])
    }

    function importAttachment(url, move) {
        var folder = targetFolder()
        files.createFolder(folder)
        var timeStamp = timeStampOf(new Date())
        var name = timeStamp + "_snapshot." + files.getExtension(url)
        var ok = move ? files.move(url, folder + name) : files.copy(url, folder + name)
        if (!ok) {
            log("ERROR", "Cannot import '" + url + "'")
            return
        }
        if (isVideoPath(name))
            extractStill(folder + name, folder + timeStamp + "_snapshot_thumb.png")
        recordReport(folder, timeStamp, {snapshot: name}, ["snapshot"])
    }

    // --- Mail ---

    function sendReports() {
        var chosen = selectedReportObjects()
        if (chosen.length === 0)
            return
        var folder = targetFolder()
        var eventPath = currentEventFile.path
        mail.sending = true
        chosen.forEach(function(reportObject) {
            var timeStamp = reportObject.timeStamp
            var pdf = folder + "report_" + timeStamp + ".pdf"
            if (!printReport(reportObject, pdf)) {
                log("ERROR", "Cannot write the report '" + files.getPath(pdf) + "'")
                return
            }
            var attachments = [pdf]
            var entries = reportObject.entries || {}
            for (var id in entries) {
                if (isVideoPath(entries[id])) {
                    attachments.push(folder + entries[id])
                    break
                }
            }
            console.log("Report attachments: " + JSON.stringify(attachments))
            mail.attachments = attachments
            ++mail.pending
            mail.send(function() {
                var result = mail.error_str
                if (--mail.pending <= 0) {
                    mail.pending = 0
                    mail.sending = false
                }
                if (result === "CURLE_OK") {
                    var index = currentEventFile.path === eventPath ? reportIndexOf(timeStamp) : -1
                    if (index >= 0) {
                        currentEventFile.reports.setProperty(index, "emailed", true)
                        currentEventFile.save()
                    }
                } else {
                    log("ERROR", "CURL: " + result)
                    mail.error(result)
                }
            })
        })
        if (mail.pending === 0)
            mail.sending = false
    }

    // --- The current event ---

    QtObject {
        id: currentEventFile

        property FileIO file: FileIO {
            source: currentEventFile.path ? currentEventFile.path + "event.json" : ""
            onLoaded: currentEventFile.parse(text)
        }
        property string path: store.defaultEventPath
        property string name: "default"
        property var info: ({})
        property ListModel reports: ListModel { dynamicRoles: true }
        readonly property int index: {
            var count = eventsModel.count
            var folder = eventsModel.folder
            var revision = eventsModel.revision
            if (!path || count === 0)
                return -1
            return eventsModel.indexOf(path.replace(/\/$/, ""))
        }
        property bool loaded: false
        readonly property string source: path ? path + "event.json" : ""

        onPathChanged: {
            store.clearSelection()
            report.select(-1)
            reports.clear()
            name = "?"
            info = {}
            loaded = false
            // The new file is written even when its text equals the old one's.
            file.text = ""
        }

        function parse(content) {
            var record
            try {
                record = JSON.parse(content)
            } catch (e) {
                console.warn("Report: " + source + ": " + e.message)
                return
            }
            if (!record || typeof record !== "object") {
                console.warn("Report: " + source + ": not an event record")
                return
            }
            name = record.name !== undefined ? String(record.name) : ""
            info = record.info && typeof record.info === "object" ? record.info : {}
            var list = Array.isArray(record.reports) ? record.reports.filter(function(r) {
                return r && typeof r === "object" && (r.timeStamp !== undefined || r.entries !== undefined)
            }) : []
            list.sort(function(a, b) {
                var ta = String(a.timeStamp || ""), tb = String(b.timeStamp || "")
                return ta < tb ? 1 : ta > tb ? -1 : 0
            })
            reports.clear()
            list.forEach(function(r) {
                var timeStamp = r.timeStamp !== undefined ? String(r.timeStamp) : ""
                var entries = r.entries && typeof r.entries === "object" ? r.entries
                            : {map: timeStamp + "_map.png", snapshot: timeStamp + "_snapshot.png"}
                reports.append({timeStamp: timeStamp, entries: entries, emailed: r.emailed === true,
                                comment: r.comment !== undefined ? String(r.comment) : "",
                                archived: r.archived === true})
            })
            loaded = true
        }

        function load() {
            if (path)
                file.read()
        }

        function save() {
            if (!path)
                return
            // A file that did not parse is kept rather than written over.
            if (!loaded && files.exists(source)) {
                console.warn("Report: " + source + " was not read; it is not written over.")
                return
            }
            var record = {name: name, info: info, reports: []}
            for (var i = 0; i < reports.count; ++i) {
                var r = reports.get(i)
                record.reports.push({timeStamp: r.timeStamp, entries: r.entries, emailed: r.emailed,
                                     comment: r.comment, archived: r.archived})
            }
            var content = JSON.stringify(record, null, 2)
            loaded = true
            if (content === file.text)
                return
            file.text = content
            file.write()
        }

        function create(params) {
            var eventName = params ? params.name : undefined
            if (!isSafeEventName(eventName) || !files.createFolder(eventsPath + encodeURIComponent(eventName) + "/")) {
                log("ERROR", "Cannot create event")
                return false
            }
            path = eventsPath + encodeURIComponent(eventName) + "/"
            name = eventName
            info = Object.assign({}, params)
            save()
            return true
        }

        function select(index) {
            if (index < 0 || index >= eventsModel.count)
                return
            path = String(eventsModel.get(index, "fileURL")) + "/"
            load()
        }
    }

    // --- The current report ---

    QtObject {
        id: report

        property int index: -1
        property var model: null
        readonly property var entries: model && model.entries ? model.entries : ({})
        readonly property date date: model ? store.parseTimeStamp(model.timeStamp) : new Date(NaN)
        readonly property string comment: model ? model.comment : ""
        readonly property string folder: store.targetFolder()
        readonly property string mapPath: entries.map ? folder + entries.map : ""
        readonly property string topDownPath: entries["top-down"] ? folder + entries["top-down"] : ""
        readonly property string snapshotPath: entries.snapshot ? folder + entries.snapshot : ""
        readonly property bool isVideo: store.isVideoPath(snapshotPath)

        signal beforeChanged()

        function select(i) {
            beforeChanged()
            if (i >= 0 && i < currentEventFile.reports.count) {
                index = i
                model = currentEventFile.reports.get(i)
            } else {
                index = -1
                model = null
            }
        }

        // The selected report is found by its time stamp: a report taken
        // meanwhile moves the others down the list.
        function update(obj) {
            var row = model ? store.reportIndexOf(model.timeStamp) : -1
            if (row < 0)
                return
            index = row
            for (var key in obj)
                currentEventFile.reports.setProperty(row, key, obj[key])
            model = currentEventFile.reports.get(row)
            currentEventFile.save()
        }
    }

    // --- Actions ---

    Filter {
        type: ActionTypes.createEvent
        onDispatched: currentEventFile.create(message.event)
    }
    Filter {
        type: ActionTypes.takeScreenshot
        onDispatched: store.takeScreenshot()
    }
    Filter {
        type: ActionTypes.printReport
        onDispatched: store.selectedReportObjects().forEach(function(r) { store.printReport(r) })
    }
    Filter {
        type: ActionTypes.sendReport
        onDispatched: store.sendReports()
    }
    Filter {
        type: ActionTypes.archiveReport
        onDispatched: {
            var chosen = Array.from(store.selectedReports)
            chosen.forEach(function(index) {
                if (index >= 0 && index < currentEventFile.reports.count)
                    currentEventFile.reports.setProperty(index, "archived", true)
            })
            store.clearSelection()
            currentEventFile.save()
        }
    }

    // --- Settings ---

    readonly property Settings persister: Settings {
        fileUrl: store.dataRoot ? Utility.settingsFileUrl(store.dataRoot, "report_settings.json") : ""
        settings: {
            var kept = {
                printer: store.printer,
                eventProperties: store.eventProperties,
                currentEventPath: store.currentEventPath,
                eventsPath: store.eventsPath,
                reportTitle: store.reportTitle,
                capturedVideoWidth: store.capturedVideoWidth,
                qsmtp_url: store.qsmtp_url,
                qsmtp_user: store.qsmtp_user,
                qsmtp_password: "",
                qsmtp_from_adress: store.qsmtp_from_adress,
                qsmtp_from_name: store.qsmtp_from_name,
                qsmtp_to_adress: store.qsmtp_to_adress,
                qsmtp_ssl: store.qsmtp_ssl,
                qsmtp_subject: store.qsmtp_subject,
                qsmtp_inline_text: store.qsmtp_inline_text,
                qsmtp_inline_html: store.qsmtp_inline_html,
                qsmtp_ca_cert: String(store.qsmtp_ca_cert),
                qsmtp_verbose: store.qsmtp_verbose
            }
            if (store.qsmtp_cc_adress !== undefined && store.qsmtp_cc_adress !== null)
                kept.qsmtp_cc_adress = store.qsmtp_cc_adress
            if (store.qsmtp_cc_name !== undefined && store.qsmtp_cc_name !== null)
                kept.qsmtp_cc_name = store.qsmtp_cc_name
            return kept
        }
        onLoaded: {
            // The password is never taken from the file.
            if (key === "qsmtp_password")
                return
            if (key === "qsmtp_cc_adress" || key === "qsmtp_cc_name") {
                store[key] = value
                return
            }
            if (key in store)
                store[key] = value
        }
    }

    // The settings file is read before the events are opened, so the event
    // it names is the one loaded.
    function startUp() {
        if (started || !dataRoot)
            return
        // A folder made now is listed once the list looks again.
        files.createFolder(defaultEventsPath)
        pointEventsModel()
        if (currentEventFile.path) {
            files.createFolder(currentEventFile.path)
            // A fresh event is named after its folder.
            if (!files.exists(currentEventFile.source))
                currentEventFile.name = currentEventFile.path === defaultEventPath ? "default"
                        : decodeURIComponent(currentEventFile.path.replace(/\/$/, "").split("/").pop())
            currentEventFile.load()
            currentEventFile.save()
        }
        started = true
    }

    Connections {
        target: store.persister
        function onDoneChanged() { if (store.persister.done) store.startUp() }
    }

    Component.onCompleted: if (persister.done) startUp()
}
