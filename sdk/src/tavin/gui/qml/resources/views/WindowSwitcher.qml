// The windows that can be hidden, as a grid of buttons, with the action
// menus and each screen's title-bar mode in its menu bar.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQml 2.12
import QtQml.Models 2.12
import "qrc:/controls"
import "qrc:/controls/dock"

Dialog {
    id: dialog

    property var dockWindows: DockManager.windows
    property var rootAreas: DockManager.rootDwaPerScreen
    readonly property alias grid: grid

    title: qsTr("Windows")
    width: 780
    padding: 6
    modal: true

    header: MenuBar {
        id: menuBar
        Instantiator {
            model: ["application", "playback", "scenes", "layout"]
            delegate: CategoryMenu { category: modelData }
            onObjectAdded: menuBar.insertMenu(index, object)
            onObjectRemoved: menuBar.removeMenu(object)
        }
        Menu {
            id: screensMenu
            title: qsTr("Screens")
            Instantiator {
                model: dialog.rootAreas
                delegate: Menu {
                    id: screenMenu
                    readonly property var area: modelData
                    title: area.name
                    MenuItem {
                        text: qsTr("Docked titlebars")
                        checkable: true
                        checked: !screenMenu.area.fullScreen
                        onToggled: {
                            screenMenu.area.fullScreen = !checked
                            checked = Qt.binding(function() { return !screenMenu.area.fullScreen })
                        }
                    }
                }
                onObjectAdded: screensMenu.insertMenu(index, object)
                onObjectRemoved: screensMenu.removeMenu(object)
            }
        }
    }

    GridView {
        id: grid
        anchors.fill: parent
        clip: true
        cellWidth: width > 250 ? width / Math.floor(width / 250) : width
        cellHeight: 70
        model: DelegateModel {
            id: visual
            model: dialog.dockWindows
            // Only windows with a minimise hook can be hidden from here.
            groups: DelegateModelGroup { name: "minimisable"; includeByDefault: false }
            filterOnGroup: "minimisable"
            function sort() {
                for (var i = 0; i < items.count; ++i) {
                    var entry = items.get(i)
                    entry.inMinimisable = !!entry.model.obj && !!entry.model.obj.onMinimize
                }
            }
            items.onChanged: sort()
            Component.onCompleted: sort()
            delegate: Item {
                width: grid.cellWidth
                height: grid.cellHeight
                readonly property var w: model.obj
                WindowButton {
                    objectName: "windowButton"
                    anchors.fill: parent
                    topInset: 6
                    bottomInset: 6
                    leftInset: 20
                    rightInset: 20
                    window: parent.w
                    onClicked: if (window.dwVisible) dialog.close()
                }
                SymbolicToolButton {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "DotsHorizontal"
                    symbolSize: 20
                    onClicked: {
                        var menu = parent.w.windowActionsItem
                        if (menu.visible)
                            return
                        var p = mapToItem(parent.w, 0, height)
                        menu.popup(parent.w, p.x, p.y)
                    }
                }
            }
        }
        ScrollBar.vertical: ScrollBar { width: 6 }
    }

    MouseArea {
        id: grip
        width: 10
        height: 10
        parent: dialog.contentItem.parent
        anchors.right: parent ? parent.right : undefined
        anchors.bottom: parent ? parent.bottom : undefined
        cursorShape: Qt.SizeFDiagCursor
        property point start
        property size startSize
        onPressed: {
            start = mapToGlobal(mouse.x, mouse.y)
            startSize = Qt.size(dialog.width, dialog.height)
        }
        onPositionChanged: {
            var p = mapToGlobal(mouse.x, mouse.y)
            dialog.width = Math.max(300, startSize.width + p.x - start.x)
            dialog.height = Math.max(300, startSize.height + p.y - start.y)
        }
    }
}
