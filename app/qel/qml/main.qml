// The operator's window: one window over every screen, a root dock area
// per screen, the tool windows that dock into them, the window switcher
// and the start-up dialogs.
import QtQuick 2.12
import QtQuick.Window 2.3
import QtQml 2.14
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QuickFlux 1.1
import "qrc:/qf/stores"
import "qrc:/qf/actions"
import "qrc:/controls/dock"
import "qrc:/controls/dock/Desktop.js" as Desktop
import "qrc:/views"
import "qrc:/Utility.js" as Utility
import "controls"

Window {
    id: window

    readonly property var configStore: MainStore.configStore
    readonly property var remoteSystemStore: MainStore.remoteSystemStore
    readonly property bool nightMode: !configStore || configStore.nightMode !== false
    readonly property bool fullScreen: !!configStore && configStore.fullScreen !== false
    readonly property bool hasApplication: typeof tavin !== "undefined" && !!tavin

    // The screens the window spans; a test hands in stand-ins.
    property var screens: Qt.application.screens
    property real desktopAvailableWidth: 0
    property real desktopAvailableHeight: 0
    property real minVirtualX: Infinity
    property real minVirtualY: Infinity

    readonly property alias texturesContainer: textures
    readonly property alias windowSwitcher: windowSwitcher
    readonly property alias startupDialog: startupDialog
    readonly property alias mainController: mainController
    readonly property alias menuWindow: menuWindow
    readonly property var firstDockArea: screenAreas.count > 0 ? screenAreas.itemAt(0) : null

    width: 640
    height: 480
    visible: true
    title: qsTr("Qelvane")
    color: "#000"

    Material.theme: nightMode ? Material.Dark : Material.Light
    Material.accent: "#1bb7ea"
    Material.primary: Material.Blue

    FontLoader {
        source: "qrc:/assets/fonts/materialdesignicons-webfont.ttf"
    }

    function assignScreens() {
        var b = Desktop.bounds(screens)
        minVirtualX = b.x
        minVirtualY = b.y
        desktopAvailableWidth = b.width
        desktopAvailableHeight = b.height
        DockManager.window = window
    }

    // In full screen the window covers the desktop's bounding rectangle.
    Binding { when: window.fullScreen; target: window; property: "x"; value: window.minVirtualX; restoreMode: Binding.RestoreBindingOrValue }
    Binding { when: window.fullScreen; target: window; property: "y"; value: window.minVirtualY; restoreMode: Binding.RestoreBindingOrValue }
    Binding { when: window.fullScreen; target: window; property: "width"; value: window.desktopAvailableWidth; restoreMode: Binding.RestoreBindingOrValue }
    Binding { when: window.fullScreen; target: window; property: "height"; value: window.desktopAvailableHeight; restoreMode: Binding.RestoreBindingOrValue }
    Binding { when: window.fullScreen; target: window; property: "visibility"; value: Window.FullScreen; restoreMode: Binding.RestoreBindingOrValue }

    Binding {
        target: window.configStore
        property: "dockManager"
        value: DockManager
    }

    Settings {
        id: uiSettings
        fileUrl: window.hasApplication && typeof tavinApplicationDataRoot !== "undefined"
                 ? Utility.settingsFileUrl(tavinApplicationDataRoot, "ui.json") : ""
        settings: ({width: 0, height: 0, x: 0, y: 0})
        onLoaded: if (value) window[key] = value
    }

    // Only windowed geometry is kept.
    function storeGeometry() {
        if (window.visibility === Window.Windowed)
            uiSettings.settings = {width: window.width, height: window.height, x: window.x, y: window.y}
    }
    onXChanged: storeGeometry()
    onYChanged: storeGeometry()
    onWidthChanged: storeGeometry()
    onHeightChanged: storeGeometry()

    // Video items that other views sample as textures live here, unseen.
    Item {
        id: textures
        visible: false
        SceneUiCamerasLoader {
            id: camerasLoader
            onFinishedLoadingCameras: if (window.remoteSystemStore) streamWindows.model = window.remoteSystemStore.streamModel
        }
    }
    readonly property alias camerasLoader: camerasLoader
    readonly property alias sceneWindows: sceneWindows
    readonly property alias cloneWindows: cloneWindows
    readonly property alias streamWindows: streamWindows

    // The saved layout places windows that come late too.
    function applyLayoutAgain() {
        AppActions.configSetLayout(window.configStore ? window.configStore.currentLayoutIndex : -1)
    }

    Repeater {
        id: sceneWindows
        model: window.remoteSystemStore ? window.remoteSystemStore.scenesCount : 0
        delegate: DockWindow {
            id: sceneWindow
            readonly property var scene: window.remoteSystemStore.scenes.get(index)
            readonly property string name: scene && scene.metadata ? String(scene.metadata.name) : ""
            title: name
            windowId: "tavin::qel::scene::" + name
            x: 40 * index
            y: 40 * index
            width: 600
            height: 400
            minWidth: 200
            dwVisible: false
            onPopupMenu: sceneView.onPopupMenu
            VideoSource {
                id: sceneView
                anchors.centerIn: parent
                sourceItem: sceneWindow.scene
            }
        }
        onItemAdded: if (index === count - 1) window.applyLayoutAgain()
    }

    Repeater {
        id: cloneWindows
        model: window.remoteSystemStore ? window.remoteSystemStore.videoSourceWindows : null
        delegate: DockWindow {
            id: cloneWindow
            readonly property var scene: model.scene
            title: (scene && scene.metadata ? String(scene.metadata.name) : "") + " - clone"
            x: 40 * index
            y: 40 * index
            width: 600
            height: 400
            minWidth: 200
            onMinimize: null
            onClose: function() { AppActions.closeVideoSourceWindow(index) }
            onPopupMenu: cloneView.onPopupMenu
            VideoSource {
                id: cloneView
                anchors.centerIn: parent
                sourceItem: cloneWindow.scene
            }
        }
    }

    Repeater {
        id: streamWindows
        model: null
        delegate: StreamWindow {
            query: model.stream
            row: index
            title: model.metadata && model.metadata.name !== undefined ? String(model.metadata.name) : ""
            camerasLoader: window.camerasLoader
            textures: window.texturesContainer
            x: 40 * index
            y: 40 * index
        }
        onItemAdded: if (index === count - 1) window.applyLayoutAgain()
    }

    Repeater {
        id: screenAreas
        model: window.screens
        delegate: DockArea {
            readonly property var screen: modelData
            name: "Screen " + (index + 1)
            x: window.fullScreen ? screen.virtualX - window.x : 0
            y: window.fullScreen ? screen.virtualY - window.y : 0
            width: window.fullScreen ? screen.width : window.width
            height: window.fullScreen ? screen.height : window.height
            Component.onCompleted: DockManager.setRootDockAreaForScreen(this)
        }
        // Once all are made, say so to whoever lists the screens.
        onItemAdded: if (index === count - 1)
            DockManager.rootDwaPerScreen = DockManager.rootDwaPerScreen.slice()
    }

    DockWindow {
        id: menuWindow
        windowId: "tavin::qel::menu"
        title: qsTr("Menu")
        x: 20
        y: 20
        width: 1600
        height: 400
        onMinimize: null
        onPopupMenu: menuView.onPopupMenu
        TavinMenu { id: menuView; anchors.fill: parent }
    }

    Repeater {
        model: window.configStore ? window.configStore.systemWindows : null
        delegate: DockWindow {
            id: systemWindow
            title: model.title
            windowId: model.windowId
            symbol: model.symbol !== undefined ? model.symbol : ""
            x: 40 * index
            y: 40 * index
            width: 600
            height: 400
            dwVisible: false
            Loader {
                id: loader
                anchors.fill: parent
                source: "qrc:" + model.source
                onLoaded: {
                    if (item.minWidth !== undefined) systemWindow.minWidth = item.minWidth
                    if (item.minHeight !== undefined) systemWindow.minHeight = item.minHeight
                    if (item.onPopupMenu !== undefined) systemWindow.onPopupMenu = item.onPopupMenu
                }
            }
        }
    }

    DockWindow {
        id: symbolsWindow
        title: qsTr("Symbols")
        x: 40
        y: 40
        width: 600
        height: 400
        dwVisible: false
        onDock: null
        IconPicker { anchors.fill: parent }
    }

    WindowSwitcher {
        id: windowSwitcher
        height: 650
        parent: window.firstDockArea ? window.firstDockArea : window.contentItem
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
    }

    Store {
        bindSource: AppDispatcher
        Filter {
            type: ActionTypes.openWindowSwitcher
            onDispatched: windowSwitcher.open()
        }
    }

    Dialog {
        id: startupDialog
        objectName: "startupDialog"
        title: qsTr("Startup...")
        width: 250
        height: 100
        parent: window.firstDockArea ? window.firstDockArea : window.contentItem
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        visible: !!window.remoteSystemStore && !!window.remoteSystemStore.startup
        enter: null
        exit: null
        Overlay.modal: Rectangle { color: window.color }
        ProgressBar {
            indeterminate: true
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Dialog {
        id: scenesDialog
        title: qsTr("Initializing scenes...")
        width: 250
        height: 100
        parent: window.firstDockArea ? window.firstDockArea : window.contentItem
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        readonly property var progress: window.remoteSystemStore ? window.remoteSystemStore.initializingCameras : null
        visible: !!progress && progress.todo !== 0
        ProgressBar {
            value: scenesDialog.progress ? scenesDialog.progress.progress : 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MainController {
        id: mainController
        stores: MainStore
    }

    Component.onCompleted: {
        assignScreens()
        if (hasApplication && tavin.video) {
            tavin.video.on_window_visible(true)
            tavin.video.rootItem = textures
        }
        // After every window of the tree has completed, and so registered.
        Qt.callLater(function() {
            AppActions.configSetLayout(window.configStore ? window.configStore.currentLayoutIndex : -1)
        })
    }
    Component.onDestruction: {
        if (hasApplication) {
            if (tavin.presentation)
                tavin.presentation.unregister_sources()
            if (tavin.video)
                tavin.video.on_window_visible(false)
        }
    }
}
