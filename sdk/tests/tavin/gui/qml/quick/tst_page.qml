// The page of common controls loads and draws in both Material themes;
// each grab is saved as ControlsPage-<theme>.png in the working directory.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtTest 1.2
import Tavin 1.0

Item {
    width: 900
    height: 820

    Loader { id: loader; anchors.fill: parent; source: "ControlsPage.qml" }

    TestCase {
        name: "ControlsPage"
        when: windowShown

        function test_themes_data() { return [{ tag: "dark", dark: true }, { tag: "light", dark: false }] }

        function test_themes(row) {
            loader.item.dark = row.dark
            waitForRendering(loader.item)
            // The floating labels move for 200 ms after the fields fill;
            // the grab is only for looking at.
            wait(300)
            var image = grabImage(loader.item)
            verify(image.width > 0)
            // Left in the working directory for a look.
            image.save("ControlsPage-" + row.tag + ".png")
        }
    }
}
