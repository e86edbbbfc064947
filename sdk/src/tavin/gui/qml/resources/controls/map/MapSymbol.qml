// An icon table glyph by name ("?" for a name the table lacks), centred.
import QtQuick 2.12
import QtQuick.Controls.Material 2.2
import "../MaterialSymbolic.js" as Symbols

Item {
    id: mapSymbol

    property string symbol: "MapMarker"
    property color color: Material.foreground
    property real padding: 10
    property real size: 50
    readonly property string glyph: Symbols[symbol] !== undefined && typeof Symbols[symbol] === "string"
                                    ? Symbols[symbol] : "?"

    width: size
    height: size

    Text {
        anchors.centerIn: parent
        text: mapSymbol.glyph
        color: mapSymbol.color
        font.family: "Material Design Icons"
        font.pixelSize: Math.max(1, mapSymbol.size - mapSymbol.padding)
    }
}
