// A tool window of the main window: floating with a title bar, moved and
// resized by the operator, or docked as a tab of a dock area.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import QtGraphicalEffects 1.0
import "qrc:/qf/stores"
import ".."

Rectangle {
    id: root

    property var windowId: null
    property string title: ""
    property string symbol: ""
    property int minWidth: 100
    property int minHeight: 100
    property bool docked: false
    property var dockedAt: null
    property bool dwVisible: true
    property var dwVisibleDockedAt: null

    property var onMinimize: function() { root.dwVisible = false }
    property var onDock: function() { DockManager.dockRequest(root, root.x + root.width, root.y) }
    property var onClose: null
    property var onPopupMenu: null

    property var initialParent: null
    property real floatingX
    property real floatingY
    property real floatingWidth
    property real floatingHeight

    readonly property alias windowActionsItem: windowMenu
    readonly property bool inFront: z >= 2
    property bool dockDragging: false

    // Content declared inside a window goes into its content area.
    default property alias contentData: content.data

    readonly property var configStore: MainStore.configStore
    readonly property bool hasId: windowId !== null && windowId !== undefined && windowId !== ""

    width: 640
    height: 480
    radius: 3
    clip: true
    color: Material.background
    visible: dwVisible && (!docked || !dockedAt || dockedAt.currentWindow === root)
    opacity: dockDragging ? 0.5 : 1

    onWidthChanged: if (!docked && width < minWidth) width = minWidth
    onHeightChanged: if (!docked && height < minHeight) height = minHeight
    onXChanged: if (dockDragging) DockManager.dwPositionChanged(root, x + width, y, false)
    onYChanged: if (dockDragging) DockManager.dwPositionChanged(root, x + width, y, false)

    onDwVisibleChanged: {
        if (dwVisible)
            return
        if (docked) {
            dwVisibleDockedAt = dockedAt
            DockManager.undock(dockedAt, root)
        } else {
            dwVisibleDockedAt = null
        }
    }

    Component.onCompleted: {
        initialParent = parent
        updateFloatingRect()
        DockManager.registerDockWindow(root)
    }
    Component.onDestruction: DockManager.unregisterDockWindow(root)

    function updateFloatingRect() {
        floatingX = x
        floatingY = y
        floatingWidth = width
        floatingHeight = height
    }

    function undock() {
        if (docked && dockedAt)
            DockManager.undock(dockedAt, root)
    }

    function toFront() {
        DockManager.bringToFront(root)
    }

    function toggleMinimize() {
        if (docked)
            undock()
        if (onMinimize)
            dwVisible = !dwVisible
        else
            dwVisible = true
        if (!dwVisible)
            return false
        DockManager.bringToFront(root)
        return true
    }

    function popupActions(item, px, py) {
        var p = item.mapToItem(root, px, py)
        windowMenu.popup(root, p.x, p.y)
    }

    function startDockDrag() {
        updateFloatingRect()
        dockDragging = true
    }

    function endDockDrag() {
        if (!dockDragging)
            return
        dockDragging = false
        DockManager.dockRequest(root, x + width, y)
    }

    function toggleQuickAccess() {
        if (!configStore || !hasId)
            return
        var set = new Set(configStore.windowsQuickAccess)
        if (set.has(windowId))
            set.delete(windowId)
        else
            set.add(windowId)
        configStore.windowsQuickAccess = set
    }

    layer.enabled: !docked
    layer.effect: DropShadow {
        verticalOffset: 5
        samples: 17
        color: "#80000000"
        radius: root.docked ? 0 : root.inFront ? 22 : 14
        transparentBorder: true
    }

    // A press on a window behind others brings it forward and goes on.
    MouseArea {
        anchors.fill: parent
        z: 100
        enabled: !root.docked && !root.inFront
        propagateComposedEvents: true
        onPressed: {
            DockManager.bringToFront(root)
            mouse.accepted = false
        }
        onWheel: wheel.accepted = true
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: wheel.accepted = true
    }

    Rectangle {
        id: titleBar
        width: parent.width
        height: root.docked ? 0 : 40
        visible: !root.docked
        color: root.Material.background

        MouseArea {
            id: titleDrag
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            drag.target: root
            drag.smoothed: false
            drag.threshold: 0
            onPressed: {
                if (mouse.button === Qt.RightButton) {
                    root.popupActions(titleDrag, mouse.x, mouse.y)
                    return
                }
                if ((mouse.modifiers & Qt.ControlModifier) && root.onDock)
                    root.startDockDrag()
            }
            onReleased: root.endDockDrag()
        }

        RowLayout {
            anchors.fill: parent
            spacing: 0
            SymbolicToolButton {
                visible: !!root.onPopupMenu
                symbol: "Menu"
                symbolSize: 20
                onClicked: root.onPopupMenu(Qt.LeftButton, mapToItem(root, 0, height))
            }
            Label {
                text: root.title
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            SymbolicToolButton {
                visible: !!root.onMinimize && !!root.onClose
                symbol: "WindowMinimize"
                symbolSize: 20
                onClicked: root.onMinimize()
            }
            SymbolicToolButton {
                id: pin
                visible: !!root.onDock
                symbol: "Pin"
                symbolSize: 20
                MouseArea {
                    anchors.fill: parent
                    cursorShape: pressed ? Qt.SizeAllCursor : Qt.ArrowCursor
                    drag.target: root
                    drag.smoothed: false
                    drag.threshold: 0
                    onPressed: {
                        root.startDockDrag()
                        DockManager.dwPositionChanged(root, root.x + root.width, root.y, false)
                    }
                    onReleased: {
                        root.dockDragging = false
                        root.onDock()
                    }
                }
            }
            SymbolicToolButton {
                visible: !!root.onClose || !!root.onMinimize
                symbol: "Close"
                symbolSize: 20
                onClicked: root.onClose ? root.onClose() : root.onMinimize()
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 2
            color: root.Material.accent
        }
    }

    Item {
        id: content
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    // Resize handles, only while floating. Edges stop 10 px short of the
    // corners; top and left move that side and keep the opposite one.
    Item {
        anchors.fill: parent
        visible: !root.docked
        z: 101

        MouseArea {
            x: parent.width - 10; y: parent.height - 10; width: 10; height: 10
            cursorShape: Qt.SizeFDiagCursor
            onPositionChanged: {
                var p = mapToItem(root, mouse.x, mouse.y)
                root.width = p.x
                root.height = p.y
            }
        }
        MouseArea {
            x: parent.width - 3; y: 10; width: 3; height: parent.height - 20
            cursorShape: Qt.SizeHorCursor
            onPositionChanged: root.width = mapToItem(root, mouse.x, 0).x
        }
        MouseArea {
            x: 10; y: parent.height - 3; width: parent.width - 20; height: 3
            cursorShape: Qt.SizeVerCursor
            onPositionChanged: root.height = mapToItem(root, 0, mouse.y).y
        }
        MouseArea {
            x: 10; y: 0; width: parent.width - 20; height: 3
            cursorShape: Qt.SizeVerCursor
            onPositionChanged: {
                var dy = mouse.y
                root.y += dy
                root.height -= dy
            }
        }
        MouseArea {
            x: 0; y: 10; width: 3; height: parent.height - 20
            cursorShape: Qt.SizeHorCursor
            onPositionChanged: {
                var dx = mouse.x
                root.x += dx
                root.width -= dx
            }
        }
        MouseArea {
            x: 0; y: 0; width: 10; height: 10
            cursorShape: Qt.SizeFDiagCursor
            onPositionChanged: {
                var dx = mouse.x, dy = mouse.y
                root.x += dx
                root.width -= dx
                root.y += dy
                root.height -= dy
            }
        }
    }

    Menu {
        id: windowMenu
        MenuItem {
            text: qsTr("Quick access")
            checkable: true
            enabled: root.hasId && !!root.onMinimize
            checked: !!root.configStore && !!root.configStore.windowsQuickAccess
                     && root.configStore.windowsQuickAccess.has(root.windowId)
            onTriggered: {
                root.toggleQuickAccess()
                checked = Qt.binding(function() {
                    return !!root.configStore && !!root.configStore.windowsQuickAccess
                            && root.configStore.windowsQuickAccess.has(root.windowId)
                })
            }
        }
        MenuItem {
            text: qsTr("Minimize")
            visible: !!root.onMinimize && !!root.onClose
            height: visible ? implicitHeight : 0
            enabled: root.dwVisible
            onTriggered: root.onMinimize()
        }
        MenuItem {
            text: qsTr("Undock")
            visible: root.docked
            height: visible ? implicitHeight : 0
            onTriggered: root.undock()
        }
        MenuItem {
            text: qsTr("Close")
            visible: !!root.onClose || !!root.onMinimize
            height: visible ? implicitHeight : 0
            onTriggered: root.onClose ? root.onClose() : root.onMinimize()
        }
    }
}
