// Persists the values gathered in `settings` as a JSON object in the file
// at `fileUrl`: read once at creation, each key the file holds is handed
// back through `loaded`; written two seconds after the last change, and
// only when the text changed. A file that does not parse is kept beside it
// as "<name>.unreadable" before it is ever written over, since some
// settings are edited by hand.
import QtQuick 2.12
import Tavin 1.0

Item {
    id: persister

    property var settings: ({})
    property url fileUrl
    property alias interval: saveTimer.interval
    property bool loading: false
    property bool done: false

    signal loaded(string key, var value)

    visible: false

    onSettingsChanged: if (done && !loading) saveTimer.restart()

    FileIO {
        id: file
        source: persister.fileUrl
        onLoaded: persister.apply(text)
    }

    FileIO { id: unreadableCopy }

    Timer {
        id: saveTimer
        interval: 2000
        repeat: false
        onTriggered: persister.save()
    }

    function apply(text) {
        loading = true
        var parsed
        try {
            parsed = text ? JSON.parse(text) : null
        } catch (e) {
            var copy = fileUrl + ".unreadable"
            unreadableCopy.source = copy
            unreadableCopy.text = text
            unreadableCopy.write()
            console.warn("Settings: " + fileUrl + " is not JSON (" + e.message + "); its text is kept in " + copy)
        }
        if (parsed && typeof parsed === "object") {
            saveTimer.stop()
            var current = settings
            for (var key in current) {
                if (!parsed.hasOwnProperty(key))
                    continue
                current[key] = parsed[key]
                loaded(key, parsed[key])
            }
        }
        loading = false
        done = true
    }

    function save() {
        var text = JSON.stringify(settings, null, 2)
        if (text === file.text)
            return
        file.text = text
        file.write()
    }

    Component.onCompleted: {
        if (fileUrl.toString())
            file.read()
        done = true
    }
}
