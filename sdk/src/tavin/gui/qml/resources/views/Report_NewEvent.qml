// The form for a new event: one control per event property of the report
// store; Save dispatches "createEvent" with the answers.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Layouts 1.3
import "qrc:/controls"
import "qrc:/qf/actions"

Dialog {
    id: dialog

    // The store's event properties: id, label, type, optional defaultValue.
    property var eventProperties: []
    property var answers: ({})

    title: "New event"
    modal: true
    width: 400
    height: 800
    standardButtons: Dialog.Save | Dialog.Cancel

    // Back to the properties' values or defaults, every control with them.
    function reset() {
        var fresh = {}
        for (var i = 0; i < eventProperties.length; ++i) {
            var property = eventProperties[i]
            var value = property.value !== undefined ? property.value : property.defaultValue
            if (value !== undefined)
                fresh[property.id] = value
        }
        answers = fresh
        for (var j = 0; j < controls.count; ++j) {
            var control = controls.itemAt(j)
            if (control)
                control.reset()
        }
    }

    onOpened: reset()
    onAccepted: AppActions.createEvent(Object.assign({}, answers))

    ScrollView {
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth

        ColumnLayout {
            width: parent.width
            spacing: 4
            Repeater {
                id: controls
                model: dialog.eventProperties
                delegate: FormControlFactory {
                    Layout.fillWidth: true
                    model: modelData
                    onValueChanged: if (value !== undefined) dialog.answers[modelData.id] = value
                }
            }
        }
    }

    // The grip at the bottom-right corner.
    MouseArea {
        objectName: "grip"
        parent: dialog.contentItem.parent
        width: 10
        height: 10
        anchors.right: parent ? parent.right : undefined
        anchors.bottom: parent ? parent.bottom : undefined
        cursorShape: Qt.SizeFDiagCursor
        property point start
        property size startSize
        onPressed: {
            start = mapToItem(null, mouse.x, mouse.y)
            startSize = Qt.size(dialog.width, dialog.height)
        }
        onPositionChanged: {
            var p = mapToItem(null, mouse.x, mouse.y)
            dialog.width = Math.max(300, startSize.width + p.x - start.x)
            dialog.height = Math.max(300, startSize.height + p.y - start.y)
        }
    }
}
