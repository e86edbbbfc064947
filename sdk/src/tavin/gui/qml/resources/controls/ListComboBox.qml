// An editable combo box whose `value` is the last accepted text: Enter, a
// change of focus or a chosen entry accept the edit text; a text that is no
// entry's keeps index -1.
import QtQuick 2.12
import QtQuick.Controls 2.5

ComboBox {
    id: control

    property string value: ""

    editable: true

    function accept() {
        if (currentIndex < 0 || editText !== textAt(currentIndex)) {
            var text = editText
            currentIndex = -1
            editText = text
        }
        value = editText
    }

    function setValue(v) {
        currentIndex = find(v)
        editText = v
        value = v
    }

    onAccepted: accept()
    onActiveFocusChanged: accept()
    onActivated: value = editText
    onCountChanged: {
        if (value === editText)
            currentIndex = find(value)
    }

    popup.height: Math.min(popup.contentItem.implicitHeight + 5, 500)
}
