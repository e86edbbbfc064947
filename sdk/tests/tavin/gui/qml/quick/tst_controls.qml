// The common controls under Qt Quick: level-bar colours, the editable combo
// box, the form-control factory's type table and behaviour, the message
// dialog, the date picker and the image viewer.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtTest 1.2
import Tavin 1.0
import "qrc:/controls"
import "qrc:/controls/common"
import "qrc:/controls/MaterialSymbolic.js" as Symbols

Item {
    id: page
    width: 800
    height: 600

    ProgressIndicator { id: bar; width: 200 }
    ListComboBox { id: listCombo; y: 40; width: 200; model: ["alpha", "beta"] }
    Button { id: elsewhere; y: 100; text: "elsewhere" }
    FormControlFactory { id: factory; y: 150; width: 300 }
    MessageDialog { id: dialog }
    DatePicker { id: picker; x: 400; y: 40 }
    ImageViewer {
        id: viewer
        x: 400; y: 200; width: 200; height: 200
        sourceSize: Qt.size(200, 50)
        source: Symbols.getUrl(Symbols.CheckboxBlank)
    }
    FileIO { id: files }
    SignalSpy { id: triggered; target: factory; signalName: "triggered" }

    TestCase {
        name: "Symbols"

        function test_table() {
            compare(Symbols.keys.length, 2896)
            compare(Symbols.Numeric7, "7")
            compare(Symbols.VectorSquare, "\uf001")
            compare(Symbols.ImageFilterCenterFocusPlus, Symbols.ImageFilterCenterFocus + Symbols.Minus)
            verify(Symbols.getUrl("") === undefined)
            compare(Symbols.getUrl(Symbols.Menu, true), "image://icon_provider/symbol/" + Symbols.Menu + "/mirror")
        }
    }

    TestCase {
        name: "ProgressIndicator"
        when: windowShown

        function test_colour_data() {
            return [
                { tag: "0.69", value: 0.69, colour: Material.Green, text: "69%" },
                { tag: "0.7", value: 0.7, colour: Material.Yellow, text: "70%" },
                { tag: "0.9", value: 0.9, colour: Material.Red, text: "90%" }
            ]
        }

        function test_colour(row) {
            bar.value = row.value
            compare(bar.color, bar.Material.color(row.colour))
            compare(findChild(bar, "percentage").text, row.text)
        }
    }

    TestCase {
        name: "ListComboBox"
        when: windowShown

        function type(text) {
            listCombo.contentItem.forceActiveFocus()
            listCombo.contentItem.selectAll()
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }

        function test_enter_keeps_a_text_not_in_the_list() {
            listCombo.setValue("beta")
            type("gamma")
            keyClick(Qt.Key_Return)
            compare(listCombo.currentIndex, -1)
            compare(listCombo.editText, "gamma")
            compare(listCombo.value, "gamma")
        }

        function test_focus_loss_accepts() {
            listCombo.setValue("alpha")
            type("delta")
            elsewhere.forceActiveFocus()
            compare(listCombo.currentIndex, -1)
            compare(listCombo.editText, "delta")
            compare(listCombo.value, "delta")
        }

        function test_set_value() {
            listCombo.setValue("beta")
            compare(listCombo.currentIndex, 1)
            compare(listCombo.value, "beta")
            listCombo.setValue("none")
            compare(listCombo.currentIndex, -1)
            compare(listCombo.editText, "none")
        }
    }

    TestCase {
        name: "FormControlFactory"
        when: windowShown

        ListModel { id: listModel; ListElement { text: "one" } ListElement { text: "two" } }

        function make(model) {
            factory.model = model
            factory.reset()
            triggered.clear()
            return factory.item
        }

        function test_type_data() {
            return [
                { tag: "array", model: { type: ["a", "b"] }, control: "combo" },
                { tag: "list model", model: { type: listModel, textRole: "text" }, control: "combo" },
                { tag: "bool", model: { type: "bool" }, control: "switch" },
                { tag: "file", model: { type: "file" }, control: "file" },
                { tag: "path", model: { type: "path" }, control: "file" },
                { tag: "slider", model: { type: "slider" }, control: "slider" },
                { tag: "number", model: { type: "number" }, control: "number" },
                { tag: "textarea", model: { type: "textarea" }, control: "textarea" },
                { tag: "date", model: { type: "date" }, control: "date" },
                { tag: "range", model: { type: "range" }, control: "range" },
                { tag: "password", model: { type: "password" }, control: "text" },
                { tag: "other", model: { type: "whatever" }, control: "text" },
                { tag: "none", model: { label: "x" }, control: "text" }
            ]
        }

        function test_type(row) {
            compare(make(row.model).objectName, row.control)
        }

        function test_password_is_masked() {
            compare(make({ type: "password" }).echoMode, TextInput.Password)
            compare(make({ type: "text" }).echoMode, TextInput.Normal)
        }

        function test_label_name_first() {
            compare(make({ name: "Name", label: "Label" }).labelText, "Name")
            compare(make({ label: "Label" }).labelText, "Label")
        }

        function test_falsy_default_not_applied() {
            compare(make({ type: "number", minValue: 5, defaultValue: 0 }).children[1].value, 5)
            compare(make({ type: "number", minValue: 5, defaultValue: 7 }).children[1].value, 7)
            compare(make({ type: "bool" }).children[1].checked, false)
            compare(make({ type: "bool", defaultValue: true }).children[1].checked, true)
            compare(make({ type: "text", defaultValue: "" }).text, "")
            compare(make({ type: "text", defaultValue: "abc" }).text, "abc")
        }

        function test_combo_applies_any_default() {
            var combo = make({ type: ["a", "b", "c"], indexValue: true, defaultValue: 0 })
            compare(combo.currentIndex, 0)
            combo = make({ type: ["a", "b", "c"], defaultValue: "c" })
            compare(combo.currentIndex, 2)
            compare(combo.editText, "c")
        }

        function test_index_value_gives_the_index() {
            var combo = make({ type: ["a", "b", "c"], indexValue: true, defaultValue: 0 })
            combo.currentIndex = 2
            combo.activated(2)
            compare(factory.value, 2)
            compare(triggered.count, 1)
            combo = make({ type: ["a", "b", "c"], defaultValue: "a" })
            combo.currentIndex = 1
            combo.activated(1)
            compare(factory.value, "b")
        }

        function test_text_input_triggers_and_reset_restores() {
            var field = make({ type: "text", defaultValue: "start" })
            field.forceActiveFocus()
            field.selectAll()
            keyClick("n")
            keyClick(Qt.Key_Return)
            compare(factory.value, "n")
            compare(triggered.count, 1)
            factory.reset()
            compare(factory.value, "start")
            compare(factory.item.text, "start")
        }

        function test_switch_click_triggers() {
            var row = make({ type: "bool" })
            var toggle = row.children[1]
            toggle.toggle()
            toggle.toggled()
            compare(factory.value, true)
            toggle.toggle()
            toggle.toggled()
            compare(factory.value, false)
            compare(triggered.count, 2)
        }

        function test_typed_path_is_a_file_url() {
            var row = make({ type: "file" })
            var field = row.children[0]
            field.forceActiveFocus()
            var path = "/tmp/x"
            for (var i = 0; i < path.length; ++i)
                keyClick(path.charAt(i))
            keyClick(Qt.Key_Return)
            compare(files.getPath(factory.value), "/tmp/x")
            compare(factory.value, "file:///tmp/x")
            compare(field.text, "/tmp/x")
            compare(triggered.count, 1)
        }

        function test_date_default_selects_it() {
            var field = make({ type: "date", defaultValue: "2021-03-04" })
            var date = factory.value
            compare(date.getFullYear(), 2021)
            compare(date.getMonth(), 2)
            compare(field.text, date.toLocaleDateString(Qt.locale(), Locale.ShortFormat))
        }

        function test_range_default() {
            var column = make({ type: "range", defaultValue: [0.2, 0.6] })
            var range = column.children[1]
            compare(range.first.value, 0.2)
            compare(range.second.value, 0.6)
        }
    }

    TestCase {
        name: "MessageDialog"
        when: windowShown

        function cleanup() { dialog.close() }

        function test_unknown_icon_shows_text_only() {
            dialog.icon = "NOPE"
            dialog.text = "Something happened"
            dialog.detailedText = ""
            dialog.open()
            var glyph = findChild(dialog.contentItem, "glyph")
            verify(glyph !== null)
            verify(!glyph.visible)
            var text = findChild(dialog.contentItem, "text")
            verify(text.visible)
            compare(text.text, "Something happened")
            verify(!findChild(dialog.contentItem, "detailsToggle").visible)
        }

        function test_severity_and_details() {
            dialog.icon = "ERROR"
            dialog.detailedText = "stack"
            dialog.open()
            var glyph = findChild(dialog.contentItem, "glyph")
            verify(glyph.visible)
            compare(glyph.text, Symbols.AlertOctagon)
            var toggle = findChild(dialog.contentItem, "detailsToggle")
            verify(toggle.visible)
            compare(toggle.text, "Detalis...")
            verify(!findChild(dialog.contentItem, "details").visible)
            toggle.toggle()
            verify(findChild(dialog.contentItem, "details").visible)
        }
    }

    TestCase {
        name: "DatePicker"
        when: windowShown

        function test_today_from_another_month() {
            picker.selectedDate = new Date(2020, 0, 15)
            mouseClick(picker)
            tryCompare(picker.popup, "opened", true)
            picker.calendar.showNextMonth()
            var today = findChild(picker.calendar, "todayButton")
            verify(today !== null)
            today.clicked()
            var now = new Date()
            compare(picker.selectedDate.getFullYear(), now.getFullYear())
            compare(picker.selectedDate.getMonth(), now.getMonth())
            compare(picker.selectedDate.getDate(), now.getDate())
            tryCompare(picker.popup, "visible", false)
        }
    }

    TestCase {
        name: "ImageViewer"
        when: windowShown

        function test_margin_click_opens_no_preview() {
            tryCompare(viewer, "status", Image.Ready)
            compare(viewer.paintedHeight, 50)
            mouseClick(viewer, 100, 10)
            verify(!ImagePreview.visible)
            mouseClick(viewer, 100, 100)
            tryCompare(ImagePreview, "visible", true)
            compare(ImagePreview.source, viewer.source)
            ImagePreview.close()
        }
    }
}
