// A check box bound to one bool field of a message through its wrapper.
import QtQuick 2.12
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.12

CheckBox {
    id: field

    Layout.columnSpan: 2
    Layout.fillWidth: true

    property string fieldName: ""
    property var modelWrapper: null

    function refresh() {
        checked = !!modelWrapper && modelWrapper.exists(fieldName) && modelWrapper.get(fieldName) === true
    }

    onModelWrapperChanged: refresh()
    Component.onCompleted: refresh()
    onToggled: {
        if (modelWrapper && modelWrapper.hasMessage())
            modelWrapper.set(fieldName, checked)
    }
}
