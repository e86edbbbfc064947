// A number field bound to one field of a message through its wrapper: it
// shows the value while the field is set, writes the text when editing
// finishes (the wrapper converts it), then calls `callBack` (text).
import QtQuick 2.12
import QtQuick.Layouts 1.3
import "qrc:/controls/"

MaterialTextField {
    id: field

    Layout.columnSpan: 2
    Layout.fillWidth: true

    property string fieldName: ""
    property var modelWrapper: null
    property var callBack: function(text) {}

    function refresh() {
        text = modelWrapper && modelWrapper.exists(fieldName) ? String(modelWrapper.get(fieldName)) : ""
    }

    inputMethodHints: Qt.ImhFormattedNumbersOnly
    onModelWrapperChanged: refresh()
    Component.onCompleted: refresh()
    onEditingFinished: {
        if (!modelWrapper || !modelWrapper.hasMessage())
            return
        // Setting a singular scalar makes it present.
        modelWrapper.set(fieldName, text)
        callBack(text)
    }
}
