// The symbol and colour of each notification severity; without a colour a
// view uses its accent colour.
pragma Singleton
import QtQuick 2.12
import QtQuick.Controls.Material 2.2
import "qrc:/controls/MaterialSymbolic.js" as Symbols

QtObject {
    readonly property var symbols: ({
        "DEBUG": {symbol: Symbols.AlertBox, color: Material.color(Material.Grey)},
        "INFO": {symbol: Symbols.AlertCircle},
        "WARNING": {symbol: Symbols.Alert, color: Material.color(Material.Orange)},
        "ERROR": {symbol: Symbols.AlertOctagon, color: Material.color(Material.Red)},
        "FATAL": {symbol: Symbols.AlertOctagon, color: Material.color(Material.Red)}
    })

    // The entry of a severity; an unknown one shows as INFO does.
    function of(severity) {
        return symbols[severity] || symbols["INFO"]
    }
}
