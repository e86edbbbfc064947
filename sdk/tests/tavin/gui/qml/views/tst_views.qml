// The menu, the window switcher and the status views over stand-in stores
// and real dock windows.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtTest 1.2
import Tavin 1.0
import "qrc:/qf/actions"
import "qrc:/controls/dock"
import "qrc:/views"
import "qrc:/controls/MaterialSymbolic.js" as Symbols

Item {
    id: page
    width: 1400
    height: 900

    Material.theme: Material.Dark
    Material.accent: "#1bb7ea"

    QtObject {
        id: remote
        property string connectionState: "CONNECTED"
        property string pipelineState: "RUNNING"
        property ListModel notifications: ListModel {}
        property ListModel systemInfo: ListModel {}
        property ListModel cpuInfo: ListModel {}
        property ListModel gpuInfo: ListModel {}
        property ListModel diskSpaceInfo: ListModel {}
        property var loopBack: []
        property var loopBackSources: []
    }
    QtObject {
        id: config
        property bool showScenesInMenu: true
        property var windowsQuickAccess: new Set()
        property var playbackStore: null
    }

    Component.onCompleted: DockManager.setRootDockAreaForScreen(screen1)

    DockArea { id: screen1; name: "Screen 1"; width: 700; height: 400 }

    DockWindow { id: menuWindow; windowId: "tavin::qel::menu"; title: "Menu"; onMinimize: null; x: 720; width: 200; height: 100 }
    DockWindow { id: hiddenWindow; windowId: "tavin::qel::status"; title: "Status"; dwVisible: false; x: 720; y: 120; width: 200; height: 100 }
    DockWindow { id: shownWindow; windowId: "tavin::qel::map"; title: "Map"; symbol: "Map"; x: 720; y: 240; width: 200; height: 100 }
    DockWindow { id: sceneWindow; windowId: "tavin::qel::scene::Front"; title: "Front"; x: 720; y: 360; width: 200; height: 100 }

    Status { id: status; y: 420; width: 300; height: 200; remoteSystemStore: remote }
    System { id: system; x: 320; y: 420; width: 400; height: 300; configStore: config; remoteSystemStore: remote }
    WindowSwitcher { id: switcher; height: 650 }
    TavinMenu { id: menu; y: 650; width: 1400; height: 250; configStore: config; remoteSystemStore: remote }

    TestCase {
        name: "Views"
        when: windowShown

        function cleanup() {
            switcher.close()
            switcher.width = 780
            remote.notifications.clear()
            config.windowsQuickAccess = new Set()
            config.showScenesInMenu = true
            hiddenWindow.dwVisible = false
            shownWindow.dwVisible = true
            screen1.fullScreen = false
        }

        function test_severity_colours_in_the_log_data() {
            return [
                {tag: "WARNING", symbol: Symbols.Alert, color: Material.color(Material.Orange)},
                {tag: "INFO", symbol: Symbols.AlertCircle, color: page.Material.accent},
                {tag: "ERROR", symbol: Symbols.AlertOctagon, color: Material.color(Material.Red)},
                {tag: "DEBUG", symbol: Symbols.AlertBox, color: Material.color(Material.Grey)}
            ]
        }
        function test_severity_colours_in_the_log(data) {
            remote.notifications.append({message: "m", severity: data.tag})
            var symbol = null
            tryVerify(function() {
                var row = status.list.itemAtIndex(0)
                symbol = row && row.severityName === data.tag ? findChild(row, "severitySymbol") : null
                return !!symbol
            })
            compare(symbol.text, data.symbol)
            verify(Qt.colorEqual(symbol.color, data.color), symbol.color + " " + data.color)
        }

        function test_empty_log_and_clearing() {
            var empty = findChild(status, "empty")
            verify(empty.visible)
            compare(empty.text, "No notifications.")
            compare(empty.opacity, 0.8)
            var menu = findChild(status, "statusMenu")
            var clear = findChild(menu, "clear")
            verify(!clear.enabled)
            for (var i = 0; i < 30; ++i)
                remote.notifications.append({message: "line " + i, severity: "INFO"})
            verify(!empty.visible)
            verify(clear.enabled)
            tryVerify(function() { return status.list.atYEnd })
            clear.triggered()
            compare(remote.notifications.count, 0)
            verify(empty.visible)
        }

        function test_switcher_lists_windows_with_a_minimise_hook() {
            switcher.open()
            tryCompare(switcher, "opened", true)
            var titles = []
            for (var i = 0; i < switcher.grid.count; ++i)
                titles.push(switcher.grid.itemAtIndex(i).w.title)
            compare(titles.sort(), ["Front", "Map", "Status"])
        }

        function test_switcher_cells_data() {
            return [
                {tag: "780 wide", width: 780, cells: 3},
                {tag: "520 wide", width: 520, cells: 2},
                {tag: "200 wide", width: 200, cells: 1}
            ]
        }
        function test_switcher_cells(data) {
            switcher.width = data.width
            switcher.open()
            tryCompare(switcher, "opened", true)
            var available = switcher.grid.width
            compare(switcher.grid.cellWidth, available / data.cells)
            compare(switcher.grid.cellHeight, 70)
            if (data.cells === 1)
                compare(switcher.grid.cellWidth, available)
        }

        function switcherButton(title) {
            for (var i = 0; i < switcher.grid.count; ++i) {
                var cell = switcher.grid.itemAtIndex(i)
                if (cell.w.title === title)
                    return findChild(cell, "windowButton")
            }
            return null
        }

        function test_switcher_click_shows_or_hides() {
            switcher.open()
            tryCompare(switcher, "opened", true)
            // A shown window is hidden and the dialog stays.
            var mapButton = switcherButton("Map")
            mouseClick(mapButton)
            verify(!shownWindow.dwVisible)
            verify(switcher.opened)
            // A hidden one is shown in front and the dialog closes.
            var statusButton = switcherButton("Status")
            mouseClick(statusButton)
            verify(hiddenWindow.dwVisible && hiddenWindow.visible)
            compare(hiddenWindow.z, 2)
            tryCompare(switcher, "visible", false)
        }

        function test_docked_titlebars_toggle_full_screen() {
            switcher.open()
            tryCompare(switcher, "opened", true)
            var bar = switcher.header
            var screens = bar.menuAt(bar.count - 1)
            compare(screens.title, "Screens")
            var screenMenu = screens.menuAt(0)
            compare(screenMenu.title, "Screen 1")
            var item = screenMenu.itemAt(0)
            compare(item.text, "Docked titlebars")
            verify(item.checked)
            item.toggle()
            item.toggled()
            verify(screen1.fullScreen)
            verify(!item.checked)
        }

        function quickAccessTitles() {
            var out = []
            var flow = findChild(system, "quickAccess")
            for (var i = 0; i < flow.children.length; ++i) {
                var b = flow.children[i]
                if (b.window && b.visible)
                    out.push(b.window.title)
            }
            return out
        }

        function test_quick_access_and_scenes_data() {
            return [
                {tag: "scenes shown", showScenes: true, quick: ["Menu", "Map", "Front"], expected: ["Map"]},
                {tag: "scenes not shown", showScenes: false, quick: ["Map", "Front"], expected: ["Map", "Front"]}
            ]
        }
        function test_quick_access_and_scenes(data) {
            config.showScenesInMenu = data.showScenes
            var ids = {Menu: "tavin::qel::menu", Map: "tavin::qel::map", Front: "tavin::qel::scene::Front"}
            config.windowsQuickAccess = new Set(data.quick.map(function(t) { return ids[t] }))
            compare(quickAccessTitles().sort(), data.expected.sort())
            compare(findChild(system, "scenes").visible, data.showScenes)
        }

        function test_menu_shows_the_latest_notification_data() {
            return [
                {tag: "WARNING", symbol: Symbols.Alert, color: Material.color(Material.Orange)},
                {tag: "INFO", symbol: Symbols.AlertCircle, color: page.Material.accent},
                {tag: "unknown", symbol: Symbols.AlertCircle, color: page.Material.accent}
            ]
        }
        function test_menu_shows_the_latest_notification(data) {
            AppActions.notification({severity: data.tag, message: "about " + data.tag})
            verify(menu.notificationSymbol.visible && menu.notificationText.visible)
            compare(menu.notificationSymbol.text, data.symbol)
            verify(Qt.colorEqual(menu.notificationSymbol.color, data.color))
            compare(menu.notificationText.text, "about " + data.tag)
        }

        function test_menu_connection_and_pipeline_data() {
            return [
                {tag: "CONNECTED", symbol: Symbols.LanConnect},
                {tag: "CONNECTING", symbol: Symbols.LanPending},
                {tag: "DISCONNECTED", symbol: Symbols.LanDisconnect},
                {tag: "LOST", symbol: "?"}
            ]
        }
        function test_menu_connection_and_pipeline(data) {
            remote.connectionState = data.tag
            compare(menu.connectionLabel.text, data.symbol)
            remote.pipelineState = "INITIALIZED"
            verify(menu.pipelineLabel.visible)
            compare(menu.pipelineLabel.text, "INITIALIZED")
            remote.pipelineState = "RUNNING"
            verify(!menu.pipelineLabel.visible)
            remote.connectionState = "CONNECTED"
        }

        function test_audio_sources_button() {
            var button = findChild(system, "audioSources")
            verify(!button.visible)
            var source = {input: "audioIn", enabled: true}
            remote.loopBack = [{output: "a", input: "videoIn", isAudio: false}, {output: "b", input: "audioIn", isAudio: true}]
            remote.loopBackSources = [{input: "videoIn", enabled: true}, null]
            verify(!button.visible, "an audio connection without a source")
            remote.loopBackSources = [{input: "videoIn", enabled: true}, source]
            verify(button.visible)
            compare(system.audioSources, [source])
            remote.loopBack = []
            remote.loopBackSources = []
        }
    }
}
