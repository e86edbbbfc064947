// The property drawers: edits reach the message and, where the drawer says
// so, the live objects; the form controls' own rules.
import QtQuick 2.12
import QtTest 1.2
import "Protoc.js" as Protoc

Item {
    id: root
    width: 1400
    height: 900

    EditorTestCase {
        name: "Drawers"
        host: root
        // Every element of it has a live object.
        fixtureName: "preview"

        function edit(field, text) {
            verify(field, "field")
            field.text = text
            field.editingFinished()
        }

        function openedOn(letter) {
            var n = node(letter)
            // Brought into the window first.
            view.graphView.containerItem.x = 200 - n.x
            view.graphView.containerItem.y = 100 - n.y
            mouseClick(n, n.width / 2, 10)
            var drawer = view.popups[n.fieldName]
            tryCompare(drawer, "opened", true)
            return drawer
        }

        function test_view_x_changes_the_message_and_the_live_view() {
            var drawer = openedOn("v")
            compare(drawer.node, node("v"))
            var x = findChild(drawer.contentItem, "imagePlane_x")
            compare(x.text, "")
            edit(x, "0.4")
            compare(x.text, "0.4")
            compare(setup.get("views", 0).get("image_plane").get("x"), 0.4)
            compare(qSetup.views.get(fixture.uid("v")).imageplane.x, 0.4)
            // Closing refreshes the node.
            drawer.close()
            tryCompare(findChild(node("v"), "planeLabel"), "text", "0 \u00d7 0 at (0.4, 0)")
        }

        function test_camera_x_changes_the_live_camera() {
            var drawer = openedOn("c")
            edit(findChild(drawer.contentItem, "imagePlane_x"), "0.125")
            compare(qSetup.cameras.get(fixture.uid("c")).imageplane.x, 0.125)
            compare(setup.get("cameras", 0).get("image_plane").get("x"), 0.125)
        }

        function test_intrinsic_value_is_degrees_in_the_message_and_radians_live() {
            var drawer = openedOn("i")
            edit(findChild(drawer.contentItem, "fovValue"), "90")
            edit(findChild(drawer.contentItem, "fovRatio"), "0.5")
            var fov = Protoc.element(decoded(), "intrinsics", fixture.uid("i")).body
            verify(/fov \{\n    value: 90\n    ratio: 0.5\n  \}/.test(fov), fov)
            var live = qSetup.intrinsics.get(fixture.uid("i")).fov
            compare(live.value, 1.5707963267948966)
            compare(live.ratio, 0.5)
            // Text that is no number writes nothing, anywhere.
            edit(findChild(drawer.contentItem, "fovValue"), "ninety")
            compare(setup.get("intrinsics", 0).get("fov").get("value"), 90)
            compare(qSetup.intrinsics.get(fixture.uid("i")).fov.value, 1.5707963267948966)
        }

        function test_a_drawer_without_element_shows_nothing_and_writes_nothing() {
            var before = fixture.decode()
            view.view_popup.openPropertyEditor(null, null)
            tryCompare(view.view_popup, "opened", true)
            var x = findChild(view.view_popup.contentItem, "imagePlane_x")
            compare(x.text, "")
            edit(x, "0.7")
            compare(fixture.decode(), before)
            view.view_popup.close()
        }

        function test_matrix_orientation_shows_the_notice() {
            var drawer = view.extrinsic_popup
            drawer.openPropertyEditor(setup.get("extrinsics", 0), null)
            tryCompare(drawer, "opened", true)
            var type = findChild(drawer.contentItem, "rotationType")
            var notice = findChild(drawer.contentItem, "notAvailable")
            compare(type.currentText, "Euler")
            verify(!notice.visible)
            verify(findChild(drawer.contentItem, "eulerOrder").visible)
            type.currentIndex = 1
            type.activated(1)
            verify(notice.visible)
            compare(notice.text, "UI element not avalable.")
            verify(!findChild(drawer.contentItem, "eulerOrder").visible)
            compare(setup.get("extrinsics", 0).get("orientation").get("rotation_type"), 2)
            // Opening it on Euler left a complete Euler message behind.
            verify(/euler \{\n      order: RPY\n      yaw: 0\n      pitch: 0\n      roll: 0\n    \}/.test(decoded()))
        }

        Component {
            id: enumField
            Loader { source: "qrc:/views/EnumField.qml" }
        }
        Component {
            id: percentage
            Loader { source: "qrc:/views/PercentageSlider.qml" }
        }

        function test_enum_field_selects_the_value_or_the_first_entry() {
            var intrinsic = setup.get("intrinsics", 0)
            var loader = createTemporaryObject(enumField, root)
            var field = loader.item
            field.entries = [{text: "A", enumValue: 1}, {text: "B", enumValue: 2}]
            field.fieldName = "projection"
            var cases = [[2, 1, "B"], [5, 0, "A"], [1, 0, "A"]]
            for (var i = 0; i < cases.length; ++i) {
                intrinsic.set("projection", cases[i][0])
                field.modelWrapper = null
                field.modelWrapper = intrinsic
                compare(field.currentIndex, cases[i][1], "projection " + cases[i][0])
                compare(field.currentText, cases[i][2])
            }
            field.activated(1)
            compare(intrinsic.get("projection"), 2)
        }

        function test_percentage_field_clamps() {
            var slider = createTemporaryObject(percentage, root).item
            var cases = [["-5", 0], ["150", 100], ["42.4", 42.4], ["none", 100]]
            for (var i = 0; i < cases.length; ++i) {
                slider.valueField.text = cases[i][0]
                slider.valueField.editingFinished()
                compare(slider.value, cases[i][1], cases[i][0])
                compare(slider.valueField.text, String(Math.round(cases[i][1])))
            }
        }
    }
}
