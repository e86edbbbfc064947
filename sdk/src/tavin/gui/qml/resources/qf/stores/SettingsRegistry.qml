// The settings the operator may edit, one entry per store property:
// section, store, property, name, type, description, optional extras and
// the property's value. `setValue` writes an edit into the store;
// `onChanged` brings an entry up to a change the store made itself.
import QtQuick 2.12

ListModel {
    id: registry

    dynamicRoles: true

    // Property name → entry index.
    property var indices: ({})

    function idToIndex(property) {
        return indices.hasOwnProperty(property) ? indices[property] : -1
    }

    function registerProperty(entry) {
        if (!entry || !entry.store || indices.hasOwnProperty(entry.property) || !(entry.property in entry.store))
            return
        var item = Object.assign({}, entry)
        item.value = entry.store[entry.property]
        indices[entry.property] = count
        append(item)
    }

    function setValue(index, value) {
        var entry = get(index)
        if (!entry)
            return
        setProperty(index, "value", value)
        entry.store[entry.property] = value
    }

    function onChanged(property, value) {
        var index = idToIndex(property)
        if (index < 0 || get(index).value === value)
            return
        setProperty(index, "value", value)
    }
}
