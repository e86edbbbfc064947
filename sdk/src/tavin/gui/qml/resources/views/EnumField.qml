// A combo box over the entries ({text, enumValue}) of an enum field of a
// message: it selects the entry of the field's value (entry 0 when none
// has it) and writes the chosen entry's number.
import QtQuick 2.12
import QtQuick.Layouts 1.3
import "qrc:/controls/"

MaterialComboBox {
    id: field

    Layout.columnSpan: 2
    Layout.fillWidth: true

    property string fieldName: ""
    property var modelWrapper: null
    property var entries: []

    function refresh() {
        var value = modelWrapper && modelWrapper.hasMessage() ? modelWrapper.get(fieldName) : undefined
        var index = 0
        for (var i = 0; i < entries.length; ++i)
            if (entries[i].enumValue === value) {
                index = i
                break
            }
        currentIndex = index
    }

    model: entries
    textRole: "text"
    onModelWrapperChanged: refresh()
    onEntriesChanged: refresh()
    Component.onCompleted: refresh()
    onActivated: {
        if (modelWrapper && modelWrapper.hasMessage() && index >= 0 && index < entries.length)
            modelWrapper.set(fieldName, entries[index].enumValue)
    }
}
