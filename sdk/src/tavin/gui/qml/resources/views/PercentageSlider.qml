// A slider from 0 to 100 with a small field beside its handle that shows
// the rounded value; a typed number sets it, clamped to 0..100 (text that is
// no number gives 100).
import QtQuick 2.12
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.12

Slider {
    id: slider

    Layout.columnSpan: 2
    Layout.fillWidth: true

    from: 0
    to: 100
    rightPadding: 36 + 10
    readonly property alias valueField: field

    function setFromText(text) {
        var n = parseFloat(text)
        value = isNaN(n) ? 100 : Math.max(0, Math.min(100, n))
    }

    TextField {
        id: field
        objectName: "percentageField"
        width: 36
        x: slider.width - width
        y: slider.handle ? slider.handle.y + slider.handle.height / 2 - height / 2 : 0
        horizontalAlignment: TextInput.AlignHCenter
        background: null
        selectByMouse: true
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        text: Math.round(slider.value)
        onEditingFinished: {
            slider.setFromText(text)
            text = Qt.binding(function() { return Math.round(slider.value) })
        }
    }
}
