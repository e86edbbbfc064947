// The docking table: where windows dock, how splits form and fold, where a
// point would dock, and layouts written and applied.
import QtQuick 2.12
import QtTest 1.2
import Tavin 1.0
import "qrc:/controls/dock"

Item {
    id: page
    width: 1000
    height: 700

    // In screen order, as the main window does.
    Component.onCompleted: {
        DockManager.setRootDockAreaForScreen(screen1)
        DockManager.setRootDockAreaForScreen(screen2)
    }

    DockArea {
        id: screen1
        name: "Screen 1"
        width: 450
        height: 450
    }
    DockArea {
        id: screen2
        name: "Screen 2"
        x: 500
        width: 450
        height: 450
    }

    Component {
        id: windowComponent
        DockWindow { width: 200; height: 150 }
    }

    TestCase {
        id: test
        name: "Docking"
        when: windowShown

        property var made: []

        function makeWindow(id, props) {
            var p = props || {}
            p.windowId = id
            p.title = id || "no id"
            var w = createTemporaryObject(windowComponent, page, p)
            made.push(w)
            return w
        }

        function ids(list) {
            return list.map(function(w) { return w.windowId })
        }

        function rows() {
            var out = []
            for (var i = 0; i < DockManager.windows.count; ++i)
                out.push(DockManager.windows.get(i).obj)
            return out
        }

        function cleanup() {
            made.forEach(function(w) { if (w && w.docked) w.undock() })
            made = []
            screen1.fullScreen = false
            screen2.fullScreen = false
            compare(screen1.splitted, false)
            compare(screen2.splitted, false)
        }

        function test_side_dock_data() {
            return [
                {tag: "left", where: "left", orientation: Qt.Horizontal, newFirst: true},
                {tag: "right", where: "right", orientation: Qt.Horizontal, newFirst: false},
                {tag: "top", where: "top", orientation: Qt.Vertical, newFirst: true},
                {tag: "bottom", where: "bottom", orientation: Qt.Vertical, newFirst: false}
            ]
        }
        function test_side_dock(data) {
            var a = makeWindow("a"), b = makeWindow("b"), c = makeWindow("c")
            // A side of an empty area docks at its centre.
            DockManager.dock(screen1, a, data.where)
            compare(screen1.splitted, false)
            compare(ids(screen1.dockedWindows), ["a"])
            DockManager.dock(screen1, b, "center")
            DockManager.dock(screen1, c, data.where)
            verify(screen1.splitted)
            compare(screen1.orientation, data.orientation)
            compare(screen1.getSplitAt(), 0.5)
            var mine = data.newFirst ? screen1.firstDockArea : screen1.secondDockArea
            var others = data.newFirst ? screen1.secondDockArea : screen1.firstDockArea
            compare(ids(mine.dockedWindows), ["c"])
            compare(ids(others.dockedWindows), ["a", "b"])
            compare(screen1.firstDockArea.name, "Screen 1_1")
            compare(screen1.secondDockArea.name, "Screen 1_2")
            verify(!mine.isRoot)
            compare(c.dockedAt, mine)
            // Halves follow their parent's title-bar mode.
            screen1.fullScreen = true
            verify(mine.fullScreen && others.fullScreen)
            // Docking at the centre of a split area is refused.
            var d = makeWindow("d")
            ignoreWarning("consistency error: tried to dock at center, dockarea was split")
            DockManager.dock(screen1, d, "center")
            verify(!d.docked)
        }

        function test_undocking_folds_halves() {
            var a = makeWindow("a"), b = makeWindow("b"), c = makeWindow("c")
            DockManager.dock(screen1, a, "center")
            DockManager.dock(screen1, b, "left")          // [b] | [a]
            DockManager.dock(screen1.secondDockArea, c, "top")  // [b] | ([c] / [a])
            var lifted = [screen1.secondDockArea.firstDockArea, screen1.secondDockArea.secondDockArea]
            var gone = [screen1.firstDockArea, screen1.secondDockArea]
            b.undock()
            // The sibling's halves, orientation and ratio move up.
            verify(screen1.splitted)
            compare(screen1.orientation, Qt.Vertical)
            compare(screen1.getSplitAt(), 0.5)
            compare(screen1.firstDockArea, lifted[0])
            compare(screen1.secondDockArea, lifted[1])
            compare(ids(screen1.firstDockArea.dockedWindows), ["c"])
            compare(ids(screen1.secondDockArea.dockedWindows), ["a"])
            compare(lifted[0].parentDockArea, screen1)
            verify(DockManager.dockWindowAreas.indexOf(gone[0]) < 0)
            verify(DockManager.dockWindowAreas.indexOf(gone[1]) < 0)
            verify(DockManager.dockWindowAreas.indexOf(lifted[0]) >= 0)
            verify(!b.docked && b.visible && b.parent === page)
            // An unsplit sibling gives its windows back to the parent.
            c.undock()
            verify(!screen1.splitted)
            compare(ids(screen1.dockedWindows), ["a"])
            compare(a.dockedAt, screen1)
            // An area says when the window is not its own.
            verify(!screen2.undock(a))
        }

        function test_dock_location_data() {
            var cells = [null, "top", null, "left", "center", "right", null, "bottom", null]
            return cells.map(function(where, cell) {
                return {tag: "cell " + cell, x: (cell % 3) * 150 + 75, y: Math.floor(cell / 3) * 150 + 75, where: where}
            }).concat([
                {tag: "outside", x: 460, y: 10, where: null},
                {tag: "right edge", x: 450, y: 200, where: null}
            ])
        }
        function test_dock_location(data) {
            var g = screen1.mapToGlobal(data.x, data.y)
            var inside = data.x < 450 && data.y < 450
            compare(DockManager.getDockLocation(screen1, g.x, g.y), inside ? "center" : null, "empty area")
            DockManager.dock(screen1, makeWindow("a"), "center")
            compare(DockManager.getDockLocation(screen1, g.x, g.y), data.where)
        }

        function test_dock_request_in_a_corner_leaves_the_window_floating() {
            var a = makeWindow("a"), b = makeWindow("b", {x: 600, y: 500})
            DockManager.dock(screen1, a, "center")
            var p = page.mapFromItem(screen1, 10, 10)
            verify(!DockManager.dockRequest(b, p.x, p.y))
            verify(!b.docked)
        }

        function test_control_drag_docks_at_the_left_cell() {
            var a = makeWindow("a"), b = makeWindow("b", {x: 600, y: 480})
            DockManager.dock(screen1, a, "center")
            // The window's top-right corner goes to the middle of the left cell.
            var target = page.mapFromItem(screen1, 75, 225)
            var grab = {x: 100, y: 20}
            mousePress(b, grab.x, grab.y, Qt.LeftButton, Qt.ControlModifier)
            var dx = target.x - (b.x + b.width), dy = target.y - b.y
            mouseMove(b, grab.x + dx / 2, grab.y + dy / 2, -1, Qt.LeftButton)
            mouseMove(b, grab.x + dx, grab.y + dy, -1, Qt.LeftButton)
            compare(b.opacity, 0.5)
            compare(screen1.overlay.which, "left")
            mouseRelease(b, grab.x + dx, grab.y + dy, Qt.LeftButton, Qt.ControlModifier)
            verify(screen1.splitted)
            compare(ids(screen1.firstDockArea.dockedWindows), ["b"])
            compare(screen1.overlay.which, "")
            compare(b.opacity, 1)
        }

        function test_layout_leaves_out_zero_and_hidden() {
            var at0 = makeWindow("at0", {x: 0, y: 0})
            var hidden = makeWindow("hidden", {x: 30, y: 40})
            makeWindow(null, {x: 50, y: 50})
            hidden.dwVisible = false
            var entries = DockManager.getLayout().windows
            compare(entries.length, 2)
            compare(entries[0], {id: "at0", width: 200, height: 150, visible: true})
            compare(entries[1], {id: "hidden", x: 30, y: 40, width: 200, height: 150})
        }

        function test_layout_round_trip() {
            var a = makeWindow("a"), b = makeWindow("b"), c = makeWindow("c"), d = makeWindow("d", {x: 700, y: 500})
            var e = makeWindow(null)
            DockManager.dock(screen1, a, "center")
            DockManager.dock(screen1, b, "center")
            DockManager.dock(screen1, c, "bottom")
            DockManager.dock(screen2, e, "center")
            screen2.fullScreen = true
            d.dwVisible = false
            var before = JSON.stringify(DockManager.getLayout())
            compare(JSON.stringify(JSON.parse(before).screens), JSON.stringify([
                {dockAreas: {orientation: Qt.Vertical, splitAt: 0.5,
                             first: {dockedWindows: ["a", "b"]}, second: {dockedWindows: ["c"]}},
                 hideTitleBars: false},
                {dockAreas: {dockedWindows: []}, hideTitleBars: true}]))
            // Mess it up, then apply the saved text.
            a.undock(); c.undock()
            DockManager.dock(screen2, c, "center")
            screen2.fullScreen = false
            d.dwVisible = true
            DockManager.loadFromLayout(JSON.parse(before))
            compare(JSON.stringify(DockManager.getLayout()), before)
            verify(!d.visible)
            verify(!e.docked, "windows without id are not written, so they come back floating")
        }

        function test_third_screen_entry_stays_floating() {
            var a = makeWindow("a"), b = makeWindow("b"), c = makeWindow("c")
            DockManager.loadFromLayout({
                windows: [{id: "a", visible: true}, {id: "c", x: 25}],
                screens: [{dockAreas: {dockedWindows: ["a", "unknown"]}},
                          {dockAreas: {dockedWindows: ["b"]}, hideTitleBars: true},
                          {dockAreas: {dockedWindows: ["c"]}}]
            })
            compare(ids(screen1.dockedWindows), ["a"])
            compare(ids(screen2.dockedWindows), ["b"])
            verify(screen2.fullScreen)
            verify(!c.docked)
            compare(c.x, 25)
            verify(!c.visible, "absent visible hides a window that can be minimised")
            verify(a.visible)
        }

        function test_hide_then_show_floats() {
            var a = makeWindow("a", {x: 60, y: 70})
            DockManager.dock(screen1, a, "center")
            a.dwVisible = false
            verify(!a.docked && !a.visible)
            compare(a.dwVisibleDockedAt, screen1)
            compare(ids(screen1.dockedWindows), [])
            a.dwVisible = true
            verify(a.visible && !a.docked)
            compare(Qt.rect(a.x, a.y, a.width, a.height), Qt.rect(60, 70, 200, 150))
        }

        function test_toggle_minimize_and_front() {
            var a = makeWindow("a"), b = makeWindow("b")
            var fixed = makeWindow("fixed", {onMinimize: null})
            verify(!a.toggleMinimize())
            verify(!a.visible)
            verify(a.toggleMinimize())
            compare([a.z, b.z], [2, 1])
            verify(fixed.toggleMinimize())
            verify(fixed.toggleMinimize(), "without a minimise hook it stays shown")
        }

        function test_destroyed_windows_leave_exactly_their_rows() {
            var start = rows()
            var w = []
            for (var i = 0; i < 5; ++i)
                w.push(makeWindow("w" + i))
            DockManager.dock(screen1, w[1], "center")
            compare(DockManager.windows.count, start.length + 5)
            for (i = 0; i < 3; ++i)
                w[i].destroy()
            tryCompare(DockManager.windows, "count", start.length + 2)
            compare(rows(), start.concat([w[3], w[4]]))
            compare(ids(screen1.dockedWindows), [])
        }
    }
}
