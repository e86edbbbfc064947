// The layout of a kind drawer: a title, then a scrolled two-column grid in
// which every section label and field spans both columns.
import QtQuick 2.12
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.12
import "qrc:/views/SetupGraphView.js" as Util

ScrollView {
    id: form

    property string title: ""
    default property alias fields: grid.data

    implicitWidth: Util.sc(Util.nodeWidth)
    clip: true
    contentWidth: availableWidth

    GridLayout {
        id: grid
        width: form.availableWidth
        columns: 2
        columnSpacing: 12
        rowSpacing: 10

        Label {
            Layout.columnSpan: 2
            text: form.title
            font.pixelSize: 24
            font.italic: true
            opacity: 0.5
        }
    }
}
