// A round button showing an icon of the icon table: `symbol` is a table
// name ("Cassette") or the glyphs themselves; with a symbol only the icon
// shows, and the button's text becomes its tooltip.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import "MaterialSymbolic.js" as Symbols

RoundButton {
    id: control

    property string symbol: action && action.symbol !== undefined ? action.symbol : ""
    property bool mirrorSymbol: false
    property real symbolSize: 25

    radius: 3
    font.capitalization: Font.MixedCase
    display: symbol.length > 0 ? AbstractButton.IconOnly : AbstractButton.TextBesideIcon
    icon.source: Symbols.getUrl(Symbols[symbol] !== undefined ? Symbols[symbol] : symbol, mirrorSymbol) || ""
    icon.width: symbolSize
    icon.height: symbolSize
    Material.accent: action && action.accentColor !== undefined ? action.accentColor : parent ? parent.Material.accent
                                                                                              : Material.accent

    // A button hidden while hovered keeps its hover: its tooltip goes with it.
    ToolTip.visible: hovered && visible && display === AbstractButton.IconOnly && text.length > 0
    ToolTip.text: text
}
