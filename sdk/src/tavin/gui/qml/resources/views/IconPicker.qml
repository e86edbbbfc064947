// Every symbol of the icon table with its name.
import QtQuick 2.12
import QtQuick.Controls 2.5
import "qrc:/controls/MaterialSymbolic.js" as Symbols

GridView {
    id: grid

    clip: true
    cellWidth: 120
    cellHeight: 100
    model: Symbols.keys
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

    delegate: Column {
        width: grid.cellWidth
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            font.family: "Material Design Icons"
            font.pixelSize: 60
            text: Symbols[modelData]
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            font.pixelSize: 11
            text: modelData
        }
    }
}
