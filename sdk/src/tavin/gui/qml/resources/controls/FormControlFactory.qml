// Makes one input control from a description object: `model.type` picks
// it (an array or list model: a combo box; "bool", "file", "path",
// "slider", "number", "textarea", "date", "range"; anything else a text
// field, masked for "password"). `value` follows the user's input and
// `triggered` follows every change the user makes; `reset` puts the control
// back to its state for `defaultValue`, which is applied only when truthy
// (the combo box applies any).
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Dialogs 1.3
import QtQuick.Layouts 1.3
import Tavin 1.0
import "common"
import "MaterialSymbolic.js" as Symbols

Loader {
    id: factory

    property var model: ({})
    property var value: model.value !== undefined ? model.value : model.defaultValue
    property var defaultValue: model.value !== undefined ? model.value : model.defaultValue
    property int horizontalAlignment: Text.AlignLeft
    readonly property string labelText: model.name !== undefined ? model.name
                                                                  : model.label !== undefined ? model.label : ""
    readonly property string description: model.description !== undefined ? model.description : ""

    signal triggered()

    function reset() {
        value = defaultValue
        if (item)
            item.reset()
    }

    function numberOr(v, fallback) {
        return v !== undefined && v !== null ? v : fallback
    }

    // A typed local path as the file URL of that path.
    function fileUrlOf(path) {
        return "file://" + (path.charAt(0) === "/" ? "" : "/") + path.split("/").map(encodeURIComponent).join("/")
    }

    sourceComponent: {
        var type = model.type
        if (type !== undefined && type !== null && typeof type !== "string"
                && (type.length !== undefined || type.count !== undefined))
            return comboControl
        switch (type) {
        case "bool": return switchControl
        case "file":
        case "path": return fileControl
        case "slider": return sliderControl
        case "number": return spinControl
        case "textarea": return textAreaControl
        case "date": return dateControl
        case "range": return rangeControl
        default: return textControl
        }
    }

    Component {
        id: comboControl
        MaterialComboBox {
            objectName: "combo"
            id: combo
            readonly property bool indexed: !!factory.model.indexValue

            labelText: factory.labelText
            model: factory.model.type
            textRole: factory.model.textRole !== undefined ? factory.model.textRole : ""
            editable: factory.model.editable === true && !indexed
            popupMaximumHeight: 500

            function reset() {
                if (indexed) {
                    currentIndex = factory.numberOr(factory.defaultValue, -1)
                } else {
                    currentIndex = find(factory.defaultValue)
                    editText = factory.defaultValue !== undefined ? factory.defaultValue : ""
                }
            }
            function acceptText() {
                if (currentIndex < 0 || editText !== textAt(currentIndex)) {
                    var text = editText
                    currentIndex = -1
                    editText = text
                }
                factory.value = indexed ? currentIndex : editText
                factory.triggered()
            }

            onAccepted: acceptText()
            onActivated: {
                factory.value = indexed ? currentIndex : editText
                factory.triggered()
            }
            onActiveFocusChanged: if (!activeFocus && editable) acceptText()
            onCountChanged: if (factory.value === factory.defaultValue) reset()
            Component.onCompleted: reset()
        }
    }

    Component {
        id: switchControl
        RowLayout {
            objectName: "switch"
            function reset() { toggle.checked = !!factory.defaultValue }

            Label {
                Layout.fillWidth: true
                text: factory.labelText
                HoverHandler { id: switchHover }
                ToolTip.visible: switchHover.hovered && factory.description.length > 0
                ToolTip.text: factory.description
            }
            Switch {
                id: toggle
                onToggled: {
                    factory.value = checked
                    factory.triggered()
                }
            }
            Component.onCompleted: reset()
        }
    }

    Component {
        id: fileControl
        RowLayout {
            objectName: "file"
            id: fileRow
            property url selectedUrl

            function reset() { selectedUrl = factory.defaultValue ? factory.defaultValue : "" }
            function folderOf(url) {
                var text = url.toString()
                return factory.model.type === "path" ? text : text.substring(0, text.lastIndexOf("/"))
            }

            onSelectedUrlChanged: {
                factory.value = selectedUrl.toString()
                field.text = files.getPath(selectedUrl)
            }

            FileIO { id: files }
            MaterialTextField {
                id: field
                Layout.fillWidth: true
                labelText: factory.labelText
                horizontalAlignment: factory.horizontalAlignment
                onEditingFinished: {
                    fileRow.selectedUrl = text.length > 0 ? factory.fileUrlOf(text) : ""
                    factory.triggered()
                }
            }
            SymbolicToolButton {
                text: "Browse..."
                symbol: factory.model.type === "path" ? "Folder" : "File"
                symbolSize: 20
                onClicked: dialog.open()
            }
            FileDialog {
                id: dialog
                selectFolder: factory.model.type === "path"
                folder: fileRow.folderOf(fileRow.selectedUrl)
                onAccepted: {
                    fileRow.selectedUrl = selectFolder ? folder : fileUrl
                    factory.triggered()
                }
            }
            Component.onCompleted: reset()
        }
    }

    Component {
        id: sliderControl
        ColumnLayout {
            objectName: "slider"
            function reset() { slider.value = factory.defaultValue ? factory.defaultValue : slider.from }

            RowLayout {
                Label {
                    Layout.fillWidth: true
                    text: factory.labelText
                    HoverHandler { id: sliderHover }
                    ToolTip.visible: sliderHover.hovered && factory.description.length > 0
                    ToolTip.text: factory.description
                }
                Label { text: slider.value.toFixed(3) }
            }
            RowLayout {
                Label { text: slider.from }
                Slider {
                    id: slider
                    Layout.fillWidth: true
                    from: factory.numberOr(factory.model.minValue, 0)
                    to: factory.numberOr(factory.model.maxValue, 1)
                    onValueChanged: factory.value = value
                    onMoved: factory.triggered()
                }
                Label { text: slider.to }
            }
            Component.onCompleted: reset()
        }
    }

    Component {
        id: spinControl
        RowLayout {
            objectName: "number"
            function reset() { spin.value = factory.defaultValue ? factory.defaultValue : spin.from }

            Label {
                Layout.fillWidth: true
                text: factory.labelText
                HoverHandler { id: spinHover }
                ToolTip.visible: spinHover.hovered && factory.description.length > 0
                ToolTip.text: factory.description
            }
            SpinBox {
                id: spin
                editable: true
                from: factory.numberOr(factory.model.minValue, 0)
                to: factory.numberOr(factory.model.maxValue, 100)
                onValueModified: {
                    factory.value = value
                    factory.triggered()
                }
            }
            Component.onCompleted: reset()
        }
    }

    Component {
        id: textAreaControl
        TextArea {
            objectName: "textarea"
            function reset() { text = factory.defaultValue ? factory.defaultValue : "" }

            horizontalAlignment: factory.horizontalAlignment
            onEditingFinished: {
                // Leaving the field after Enter finishes editing again.
                if (factory.value === text)
                    return
                factory.value = text
                factory.triggered()
                var next = nextItemInFocusChain()
                if (next)
                    next.forceActiveFocus()
            }
            Component.onCompleted: reset()
        }
    }

    Component {
        id: dateControl
        MaterialTextField {
            objectName: "date"
            id: dateField
            property bool resetting: false

            function show(date) { text = date.toLocaleDateString(Qt.locale(), Locale.ShortFormat) }
            function reset() {
                resetting = true
                var date = factory.defaultValue ? new Date(factory.defaultValue) : undefined
                if (date && !isNaN(date.getTime())) {
                    picker.selectedDate = date
                    factory.value = picker.selectedDate
                    show(picker.selectedDate)
                } else {
                    factory.value = picker.selectedDate
                    show(picker.selectedDate)
                }
                resetting = false
            }

            labelText: factory.labelText
            rightPadding: 40
            horizontalAlignment: factory.horizontalAlignment
            onEditingFinished: {
                var date = Date.fromLocaleDateString(Qt.locale(), text, Locale.ShortFormat)
                if (!isNaN(date.getTime()))
                    picker.selectedDate = date
            }

            DatePicker {
                id: picker
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                onSelectedDateChanged: {
                    factory.value = selectedDate
                    dateField.show(selectedDate)
                    if (!dateField.resetting)
                        factory.triggered()
                }
            }
            Component.onCompleted: reset()
        }
    }

    Component {
        id: rangeControl
        ColumnLayout {
            objectName: "range"
            function reset() {
                var v = factory.defaultValue
                if (v)
                    range.setValues(v[0], v[1])
            }
            function moved() {
                factory.value = [range.first.value, range.second.value]
                factory.triggered()
            }

            Label {
                visible: text.length > 0
                text: factory.labelText
                HoverHandler { id: rangeHover }
                ToolTip.visible: rangeHover.hovered && factory.description.length > 0
                ToolTip.text: factory.description
            }
            RangeSlider {
                id: range
                Layout.fillWidth: true
                from: factory.numberOr(factory.model.minValue, 0)
                to: factory.numberOr(factory.model.maxValue, 1)
                first.onMoved: moved()
                second.onMoved: moved()

                ToolTip {
                    parent: range.first.handle
                    visible: range.first.pressed || range.first.hovered
                    text: Math.round(range.first.value * 100) + "%"
                }
                ToolTip {
                    parent: range.second.handle
                    visible: range.second.pressed || range.second.hovered
                    text: Math.round(range.second.value * 100) + "%"
                }
            }
            Component.onCompleted: reset()
        }
    }

    Component {
        id: textControl
        MaterialTextField {
            objectName: "text"
            function reset() { text = factory.defaultValue ? factory.defaultValue : "" }

            labelText: factory.labelText
            echoMode: factory.model.type === "password" ? TextInput.Password : TextInput.Normal
            horizontalAlignment: factory.horizontalAlignment
            onEditingFinished: {
                // Leaving the field after Enter finishes editing again.
                if (factory.value === text)
                    return
                factory.value = text
                factory.triggered()
                var next = nextItemInFocusChain()
                if (next)
                    next.forceActiveFocus()
            }
            Component.onCompleted: reset()
        }
    }
}
