// A section heading of a kind drawer.
import QtQuick 2.12
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.12

Label {
    Layout.columnSpan: 2
    Layout.fillWidth: true
    font.pixelSize: 19
}
