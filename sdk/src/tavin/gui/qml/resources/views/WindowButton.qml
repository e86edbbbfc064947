// A checkable button for a dock window: its symbol and title, checked
// while the window is shown; a click shows or hides it.
import QtQuick 2.12
import QtQuick.Controls 2.5
import "qrc:/controls"

SymbolicButton {
    id: button

    property var window: null

    symbol: window && window.symbol ? window.symbol : ""
    text: window ? window.title : ""
    display: AbstractButton.TextBesideIcon
    checkable: true
    checked: !!window && window.dwVisible
    // The window alone says whether it is shown.
    onToggled: {
        window.toggleMinimize()
        checked = Qt.binding(function() { return !!button.window && button.window.dwVisible })
    }
}
