// The base of the setup editor's drawers: it slides in from the right over
// one element of the setup message (`wrapper`) and its graph node (`node`),
// and says `modelChanged` whenever it closes. `live` finds the element's
// live object in a list model of `qSetup` by its uid's hex text.
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12

Drawer {
    id: editor

    property var wrapper: null
    property var node: null
    readonly property bool hasElement: !!wrapper && wrapper.hasMessage()
    signal modelChanged()

    function openPropertyEditor(w, n) {
        wrapper = w
        node = n
        open()
    }

    // The sub-message wrapper of a path of field names, or null.
    function sub() {
        var at = hasElement ? wrapper : null
        for (var i = 0; i < arguments.length && at; ++i)
            at = at.get(arguments[i]) || null
        return at
    }

    function live(listName) {
        var setupObject = typeof qSetup !== "undefined" ? qSetup : null
        if (!setupObject || !hasElement)
            return null
        var uid = wrapper.getHex("uid")
        return uid !== undefined ? setupObject[listName].get(uid) : null
    }

    // Writes a number typed into a field into a value of a live object
    // (`object[property][member]`); text that is no number writes nothing.
    function writeLive(object, property, member, text, factor) {
        var n = Number(text)
        if (!object || text === "" || !isFinite(n))
            return
        object[property][member] = n * (factor === undefined ? 1 : factor)
    }

    modal: false
    interactive: true
    focus: true
    edge: Qt.RightEdge
    height: parent ? parent.height : 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Material.theme: Material.Dark
    Material.accent: "#1bb7ea"
    Material.primary: "#353535"
    onClosed: modelChanged()
}
