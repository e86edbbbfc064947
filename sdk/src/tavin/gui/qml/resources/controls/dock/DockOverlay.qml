// The drop target shown over a dock area while a window is dragged: the
// part the window would take, and a button for each place.
import QtQuick 2.12
import QtQuick.Controls.Material 2.2
import ".."

Item {
    id: overlay

    property string which: ""
    // An empty root area takes a window only whole.
    property bool isEmpty: false

    visible: which !== ""

    function show(location) {
        which = location === null || location === undefined ? "" : location
    }

    Rectangle {
        id: highlight
        readonly property rect target: {
            var w = overlay.width, h = overlay.height
            switch (overlay.which) {
            case "left": return Qt.rect(0, 0, w / 2, h)
            case "right": return Qt.rect(w / 2, 0, w / 2, h)
            case "top": return Qt.rect(0, 0, w, h / 2)
            case "bottom": return Qt.rect(0, h / 2, w, h / 2)
            default: return Qt.rect(0, 0, w, h)
            }
        }
        x: target.x + 6
        y: target.y + 6
        width: Math.max(0, target.width - 12)
        height: Math.max(0, target.height - 12)
        radius: 3
        color: Qt.rgba(overlay.Material.accent.r, overlay.Material.accent.g, overlay.Material.accent.b, 0.3)
        border.width: 3
        border.color: overlay.Material.accent
        Behavior on x { NumberAnimation { duration: 100 } }
        Behavior on y { NumberAnimation { duration: 100 } }
        Behavior on width { NumberAnimation { duration: 100 } }
        Behavior on height { NumberAnimation { duration: 100 } }
    }

    Repeater {
        model: [
            {where: "center", symbol: "Tab", x: 0.5, y: 0.5},
            {where: "left", symbol: "ArrowSplitVertical", x: 0.125, y: 0.5},
            {where: "right", symbol: "ArrowSplitVertical", x: 0.875, y: 0.5},
            {where: "top", symbol: "ArrowSplitHorizontal", x: 0.5, y: 0.125},
            {where: "bottom", symbol: "ArrowSplitHorizontal", x: 0.5, y: 0.875}
        ]
        SymbolicButton {
            objectName: "overlay_" + modelData.where
            visible: modelData.where === "center" || !overlay.isEmpty
            symbol: modelData.symbol
            symbolSize: 45
            x: overlay.width * modelData.x - width / 2
            y: overlay.height * modelData.y - height / 2
            highlighted: overlay.which === modelData.where
            focusPolicy: Qt.NoFocus
        }
    }
}
