// The symbol and colour of each notification severity; without a colour a
// view uses its accent colour.
pragma Singleton
import QtQuick 2.12
import QtQuick.Controls.Material 2.2
import "qrc:/controls/MaterialSymbolic.js" as Symbols

QtObject {
    readonly property var symbols: ({
        "DEBUG": entry(Symbols.AlertBox, Material.color(Material.Grey)),
        "INFO": entry(Symbols.AlertCircle),
        "WARNING": entry(Symbols.Alert, Material.color(Material.Orange)),
        "ERROR": entry(Symbols.AlertOctagon, Material.color(Material.Red)),
        "FATAL": entry(Symbols.AlertOctagon, Material.color(Material.Red))
    })

    function entry(glyph, colour) {
        return colour === undefined ? {symbol: glyph} : {symbol: glyph, color: colour}
    }

    // The entry of a severity; an unknown one shows as INFO does.
    function of(severity) {
        return symbols[severity] || symbols["INFO"]
    }
}
