// The false-colour settings of one shader, possibly shared by name with
// other cameras; `changed` follows every edit.
import QtQml 2.12

QtObject {
    id: settings

    property bool useFalseColoring: true
    property var irRange: [0, 1]
    property bool blackHot: false

    signal changed()

    onUseFalseColoringChanged: changed()
    onIrRangeChanged: changed()
    onBlackHotChanged: changed()

    function toJSON() {
        return {useFalseColoring: useFalseColoring, irRange: irRange, blackHot: blackHot}
    }
    function copy(object) {
        if (!object)
            return
        if (object.useFalseColoring !== undefined)
            useFalseColoring = !!object.useFalseColoring
        if (Array.isArray(object.irRange) && object.irRange.length === 2)
            irRange = [Number(object.irRange[0]), Number(object.irRange[1])]
        if (object.blackHot !== undefined)
            blackHot = !!object.blackHot
    }
}
