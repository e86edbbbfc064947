// The playback clock as the user interface shows it, and the recorded
// time intervals: play, pause and seek go out as presentation commands;
// the presentation layer's answers come back through the configuration
// store, which owns this one.
import QtQuick 2.12
import QuickFlux 1.1
import "qrc:/qf/actions"

Store {
    id: store

    property date currentPlaybackTime: new Date()
    // Milliseconds from the wall clock to the playback clock.
    property real currentPlaybackOffset: 0
    property bool playing: false
    property bool switchToPlaybackOnPlay: true
    property bool enabled: false
    readonly property ListModel intervals: ListModel {}
    // UTC day key → {min, max}: the earliest start and latest end of the
    // intervals touching that day.
    property var dates: ({})
    // Keys "min:max" of the intervals taken so far.
    property var cache: ({})
    property var maximumDate: null
    property var minimumDate: null

    // The UTC date of a Date as "YYYY-MM-DD".
    function getDateKey(date) {
        return new Date(date).toISOString().split("T")[0]
    }

    function updateTime() {
        if (playing)
            currentPlaybackTime = new Date(Date.now() + currentPlaybackOffset)
    }

    function resetIntervals() {
        intervals.clear()
        dates = {}
        cache = {}
        maximumDate = null
        minimumDate = null
    }

    function reset() {
        currentPlaybackTime = new Date()
        currentPlaybackOffset = 0
        playing = false
        resetIntervals()
    }

    // An interval {min, max} in microseconds since the epoch; one seen
    // before is ignored.
    function pushInterval(interval) {
        var key = interval.min + ":" + interval.max
        if (cache.hasOwnProperty(key))
            return
        cache[key] = true
        var min = new Date(interval.min / 1000)
        var max = new Date(interval.max / 1000)
        if (!maximumDate || max > maximumDate)
            maximumDate = max
        if (!minimumDate || min < minimumDate)
            minimumDate = min
        var days = dates
        var end = Date.UTC(max.getUTCFullYear(), max.getUTCMonth(), max.getUTCDate() + 1)
        for (var day = new Date(min.getTime()); day.getTime() < end; day.setUTCDate(day.getUTCDate() + 1)) {
            var dayKey = getDateKey(day)
            var known = days[dayKey]
            days[dayKey] = known ? {min: min < known.min ? min : known.min, max: max > known.max ? max : known.max}
                                 : {min: min, max: max}
        }
        dates = Object.assign({}, days)
        intervals.append({min: min, max: max})
    }

    Filter {
        type: ActionTypes.setPlaybackTime
        onDispatched: {
            store.playing = false
            AppActions.presentationCommand("Change_state_or_time", {Playback_buffering: "On", Playback_time: message.date})
        }
    }
    Filter {
        type: ActionTypes.play
        onDispatched: {
            if (store.switchToPlaybackOnPlay)
                AppActions.configSetPlayblackMode(true)
            AppActions.presentationCommand("Change_state_or_time", {Playback_consumption: "On"})
        }
    }
    Filter {
        type: ActionTypes.pause
        onDispatched: AppActions.presentationCommand("Change_state_or_time", {Playback_consumption: "Off"})
    }
}
