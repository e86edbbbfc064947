// A text field bound to one string field of a message through its wrapper:
// it shows the value while the field is set and writes the text when
// editing finishes.
import QtQuick 2.12
import QtQuick.Layouts 1.3
import "qrc:/controls/"

MaterialTextField {
    id: field

    Layout.columnSpan: 2
    Layout.fillWidth: true

    property string fieldName: ""
    property var modelWrapper: null

    function refresh() {
        text = modelWrapper && modelWrapper.exists(fieldName) ? String(modelWrapper.get(fieldName)) : ""
    }

    onModelWrapperChanged: refresh()
    Component.onCompleted: refresh()
    onEditingFinished: {
        if (modelWrapper && modelWrapper.hasMessage())
            modelWrapper.set(fieldName, text)
    }
}
