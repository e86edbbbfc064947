// A list model addressed by key: `addOrUpdate` replaces the row of a known
// key or appends a new one; removing rows forgets their keys.
import QtQuick 2.12

ListModel {
    id: model

    property var keyToIndex: ({})
    property var keys: []

    function addOrUpdate(key, item) {
        if (keyToIndex.hasOwnProperty(key)) {
            set(keyToIndex[key], item)
            return
        }
        keyToIndex[key] = count
        keys.push(key)
        append(item)
    }

    function getByKey(key) {
        return has(key) ? get(keyToIndex[key]) : undefined
    }

    function has(key) {
        return keyToIndex.hasOwnProperty(key)
    }

    function reindex() {
        var map = {}
        for (var i = 0; i < keys.length; ++i)
            map[keys[i]] = i
        keyToIndex = map
    }

    onRowsRemoved: {
        keys.splice(first, last - first + 1)
        reindex()
    }
    onModelReset: if (count === 0) { keys = []; keyToIndex = {} }
}
