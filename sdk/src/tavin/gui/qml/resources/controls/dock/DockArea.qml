// A place windows dock into: tabs while whole, or two halves (each a dock
// area of its own) once split.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import "../MaterialSymbolic.js" as Symbols
import ".."

Rectangle {
    id: area

    property string name: ""
    property bool isRoot: true
    property var dockedWindows: []
    property bool splitted: false
    property int orientation: Qt.Horizontal
    property var parentDockArea: null
    property var firstDockArea: null
    property var secondDockArea: null
    property bool fullScreen: false
    property int currentIndex: -1
    readonly property var currentWindow: currentIndex >= 0 && currentIndex < dockedWindows.length
                                         ? dockedWindows[currentIndex] : null
    property real splitRatio: 0.5
    readonly property alias overlay: overlay

    color: Material.background
    z: 0

    // Registered while being created, not on completion: the order in which
    // QML completes objects is not defined, and the window that docks here
    // may complete first.
    readonly property bool registered: { DockManager.registerDockWindowArea(area); return true }
    Component.onDestruction: DockManager.unregisterDockWindowArea(area)

    function dock(w) {
        w.dwVisible = true
        w.parent = stack
        w.x = 0
        w.y = 0
        w.width = Qt.binding(function() { return stack.width })
        w.height = Qt.binding(function() { return stack.height })
        dockedWindows = dockedWindows.concat([w])
        currentIndex = dockedWindows.length - 1
        overlay.show("")
        w.docked = true
        w.dockedAt = area
    }

    function undock(w) {
        var i = dockedWindows.indexOf(w)
        if (i < 0)
            return false
        var rest = dockedWindows.slice()
        rest.splice(i, 1)
        dockedWindows = rest
        currentIndex = rest.length === 0 ? -1 : Math.max(0, i - 1)
        return true
    }

    // Forgets the docked windows without moving them; the caller docks them
    // elsewhere at once.
    function releaseAll() {
        dockedWindows = []
        currentIndex = -1
    }

    function initSplit(newOrientation, ratio) {
        var component = Qt.createComponent("DockArea.qml")
        var first = component.createObject(firstSide)
        var second = component.createObject(secondSide)
        copySplit(first, second, newOrientation, ratio)
    }

    function copySplit(first, second, newOrientation, ratio) {
        var previous = [firstDockArea, secondDockArea]
        orientation = newOrientation
        splitRatio = ratio
        var halves = [[first, firstSide, "_1"], [second, secondSide, "_2"]]
        halves.forEach(function(h) {
            var half = h[0]
            half.parent = h[1]
            half.anchors.fill = h[1]
            half.name = area.name + h[2]
            half.isRoot = false
            half.parentDockArea = area
            half.fullScreen = Qt.binding(function() { return area.fullScreen })
        })
        firstDockArea = first
        secondDockArea = second
        previous.forEach(function(old) {
            if (old && old !== first && old !== second) {
                DockManager.unregisterDockWindowArea(old)
                old.destroy()
            }
        })
        splitted = true
    }

    function hideSplit() {
        var previous = [firstDockArea, secondDockArea]
        splitted = false
        firstDockArea = null
        secondDockArea = null
        previous.forEach(function(old) {
            if (old) {
                DockManager.unregisterDockWindowArea(old)
                old.destroy()
            }
        })
    }

    function getSplitAt() {
        if (!splitted)
            return 0.5
        if (orientation === Qt.Horizontal)
            return splitView.width > 0 ? firstSide.width / splitView.width : splitRatio
        return splitView.height > 0 ? firstSide.height / splitView.height : splitRatio
    }

    function showOverlay(location) {
        overlay.show(location === null || location === undefined ? "" : location)
    }

    function describeLayout() {
        if (splitted)
            return {
                orientation: orientation,
                splitAt: getSplitAt(),
                first: firstDockArea.describeLayout(),
                second: secondDockArea.describeLayout()
            }
        return {
            dockedWindows: dockedWindows.filter(DockManager.hasId).map(function(w) { return w.windowId })
        }
    }

    function initFromLayout(description, byId) {
        if (!description)
            return
        if (description.splitAt !== undefined) {
            initSplit(description.orientation === Qt.Vertical ? Qt.Vertical : Qt.Horizontal, description.splitAt)
            firstDockArea.initFromLayout(description.first, byId)
            secondDockArea.initFromLayout(description.second, byId)
            return
        }
        var ids = Array.isArray(description.dockedWindows) ? description.dockedWindows : []
        ids.forEach(function(id) {
            var w = byId.get(id)
            if (w)
                DockManager.dock(area, w, "center")
        })
    }

    Item {
        id: tabbedView
        anchors.fill: parent
        visible: !area.splitted && area.dockedWindows.length > 0

        Rectangle {
            id: tabBarFrame
            width: parent.width
            height: area.fullScreen && !barHover.hovered ? 9 : tabBar.implicitHeight
            clip: true
            color: area.Material.background
            z: 1
            Behavior on height { NumberAnimation { duration: 100 } }
            HoverHandler { id: barHover }

            TabBar {
                id: tabBar
                width: parent.width
                currentIndex: area.currentIndex
                onCurrentIndexChanged: area.currentIndex = currentIndex

                Repeater {
                    model: area.dockedWindows
                    TabButton {
                        id: tab
                        readonly property var w: modelData
                        width: implicitWidth
                        font.capitalization: Font.MixedCase
                        onClicked: area.currentIndex = index
                        onPressAndHold: w.popupActions(tab, 0, tab.height)
                        contentItem: RowLayout {
                            spacing: 0
                            SymbolicToolButton {
                                visible: tab.checked && !!tab.w.onPopupMenu
                                symbol: "Menu"
                                symbolSize: 18
                                onClicked: tab.w.onPopupMenu(Qt.LeftButton, mapToItem(tab.w, 0, height))
                            }
                            Label {
                                text: tab.w.title
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                color: tab.checked ? area.Material.accent : area.Material.foreground
                            }
                            Item { visible: tab.checked; Layout.preferredWidth: 12 }
                            SymbolicToolButton {
                                visible: tab.checked && !!tab.w.onMinimize && !!tab.w.onClose
                                symbol: "WindowMinimize"
                                symbolSize: 18
                                onClicked: tab.w.onMinimize()
                            }
                            SymbolicToolButton {
                                visible: tab.checked
                                symbol: "PinOff"
                                symbolSize: 18
                                text: qsTr("Undock")
                                onClicked: tab.w.undock()
                            }
                            SymbolicToolButton {
                                visible: tab.checked && (!!tab.w.onClose || !!tab.w.onMinimize)
                                symbol: "Close"
                                symbolSize: 18
                                onClicked: tab.w.onClose ? tab.w.onClose() : tab.w.onMinimize()
                            }
                        }
                    }
                }
            }
        }

        Item {
            id: stack
            anchors.top: tabBarFrame.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }

    Item {
        id: splitView
        anchors.fill: parent
        visible: area.splitted

        Item {
            id: firstSide
            width: area.orientation === Qt.Horizontal ? splitView.width * area.splitRatio : splitView.width
            height: area.orientation === Qt.Horizontal ? splitView.height : splitView.height * area.splitRatio
        }
        Item {
            id: secondSide
            x: area.orientation === Qt.Horizontal ? firstSide.width : 0
            y: area.orientation === Qt.Horizontal ? 0 : firstSide.height
            width: splitView.width - x
            height: splitView.height - y
        }
    }

    DockOverlay {
        id: overlay
        anchors.fill: parent
        z: 10
        isEmpty: area.isRoot && area.dockedWindows.length === 0
    }
}
