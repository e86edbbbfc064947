// Keeps every dock window and dock area of the main window: docks and
// undocks, shows the drop overlay while a window is dragged, and writes or
// applies a layout.
pragma Singleton
import QtQuick 2.12

QtObject {
    id: manager

    // window -> the row it got in `windows` when it registered. Rows move
    // when earlier windows go, so removal looks the window up by identity.
    property var dockWindows: new Map()
    property var dockWindowAreas: []
    property var rootDwaPerScreen: []
    readonly property ListModel windows: ListModel {}
    property var window: null

    function hasId(w) {
        return w.windowId !== null && w.windowId !== undefined && w.windowId !== ""
    }

    function registerDockWindow(w) {
        if (dockWindows.has(w))
            return
        dockWindows.set(w, windows.count)
        windows.append({obj: w})
        w.z = 1
    }

    function unregisterDockWindow(w) {
        if (w.docked && w.dockedAt)
            undock(w.dockedAt, w)
        for (var i = windows.count - 1; i >= 0; --i) {
            if (windows.get(i).obj === w) {
                windows.remove(i)
                break
            }
        }
        dockWindows.delete(w)
    }

    function setRootDockAreaForScreen(area) {
        rootDwaPerScreen = rootDwaPerScreen.concat([area])
    }

    // Areas register from a binding while they are made: the list changes
    // in place, so reading it there makes no dependency on it.
    function registerDockWindowArea(area) {
        if (dockWindowAreas.indexOf(area) < 0)
            dockWindowAreas.push(area)
        area.z = 0
    }

    function unregisterDockWindowArea(area) {
        var i = dockWindowAreas.indexOf(area)
        if (i < 0)
            return
        dockWindowAreas.splice(i, 1)
        var r = rootDwaPerScreen.indexOf(area)
        if (r >= 0) {
            var roots = rootDwaPerScreen.slice()
            roots.splice(r, 1)
            rootDwaPerScreen = roots
        }
    }

    function dock(area, w, where) {
        if (area.splitted) {
            if (where === "center")
                console.warn("consistency error: tried to dock at center, dockarea was split")
            return
        }
        if (where === "center" || area.dockedWindows.length === 0) {
            area.dock(w)
            return
        }
        var newFirst = where === "left" || where === "top"
        var moved = area.dockedWindows.slice()
        area.releaseAll()
        area.initSplit(where === "top" || where === "bottom" ? Qt.Vertical : Qt.Horizontal, 0.5)
        var opposite = newFirst ? area.secondDockArea : area.firstDockArea
        var target = newFirst ? area.firstDockArea : area.secondDockArea
        for (var i = 0; i < moved.length; ++i)
            opposite.dock(moved[i])
        target.dock(w)
    }

    function undock(area, w) {
        var parentArea = area.parentDockArea
        if (!area.isRoot && parentArea && area.dockedWindows.length === 1 && area.dockedWindows[0] === w) {
            var sibling = parentArea.firstDockArea === area ? parentArea.secondDockArea : parentArea.firstDockArea
            if (sibling && sibling.splitted) {
                parentArea.copySplit(sibling.firstDockArea, sibling.secondDockArea, sibling.orientation,
                                     sibling.getSplitAt())
            } else {
                var moved = sibling ? sibling.dockedWindows.slice() : []
                if (sibling)
                    sibling.releaseAll()
                parentArea.hideSplit()
                for (var i = 0; i < moved.length; ++i)
                    parentArea.dock(moved[i])
            }
        }
        if (!area.undock(w))
            return
        reparent(w, null)
        w.x = w.floatingX || 0
        w.y = w.floatingY || 0
        w.width = w.floatingWidth
        w.height = w.floatingHeight
        w.docked = false
        w.dockedAt = null
    }

    function bringToFront(w) {
        if (w.docked)
            return
        w.dwVisible = true
        dockWindows.forEach(function(row, other) { other.z = 1 })
        w.z = 2
    }

    // A window's point, given in its parent's coordinates, on the desktop.
    function toGlobal(w, x, y) {
        var from = w.parent || w
        return from.mapToGlobal(x, y)
    }

    function dwPositionChanged(w, x, y, ignoreDocking) {
        var g = toGlobal(w, x, y)
        var shown = false
        for (var i = dockWindowAreas.length - 1; i >= 0; --i) {
            var area = dockWindowAreas[i]
            if (area.splitted || !area.visible)
                continue
            if (ignoreDocking || shown) {
                area.showOverlay(null)
            } else {
                var location = getDockLocation(area, g.x, g.y)
                area.showOverlay(location)
                shown = location !== null
            }
        }
    }

    function dockRequest(w, x, y) {
        var g = toGlobal(w, x, y)
        for (var i = 0; i < dockWindowAreas.length; ++i)
            dockWindowAreas[i].showOverlay(null)
        for (i = dockWindowAreas.length - 1; i >= 0; --i) {
            var area = dockWindowAreas[i]
            if (area.splitted || !area.visible)
                continue
            var location = getDockLocation(area, g.x, g.y)
            if (location !== null) {
                dock(area, w, location)
                return true
            }
        }
        return false
    }

    function getDockLocation(area, x, y) {
        var p = area.mapFromGlobal(x, y)
        if (!(area.width > 0 && area.height > 0) || p.x < 0 || p.y < 0 || p.x >= area.width || p.y >= area.height)
            return null
        if (area.dockedWindows.length === 0)
            return "center"
        var cell = 3 * Math.floor(3 * p.y / area.height) + Math.floor(3 * p.x / area.width)
        return ({1: "top", 3: "left", 4: "center", 5: "right", 7: "bottom"})[cell] || null
    }

    function getLayout() {
        var entries = []
        for (var i = 0; i < windows.count; ++i) {
            var w = windows.get(i).obj
            if (!w || !hasId(w))
                continue
            if (!w.docked)
                w.updateFloatingRect()
            var entry = {id: w.windowId}
            if (w.floatingX) entry.x = w.floatingX
            if (w.floatingY) entry.y = w.floatingY
            if (w.floatingWidth) entry.width = w.floatingWidth
            if (w.floatingHeight) entry.height = w.floatingHeight
            if (w.dwVisible) entry.visible = true
            entries.push(entry)
        }
        var screens = rootDwaPerScreen.map(function(area) {
            return {dockAreas: area.describeLayout(), hideTitleBars: area.fullScreen}
        })
        return {windows: entries, screens: screens}
    }

    function loadFromLayout(layout) {
        if (!layout)
            return
        var byId = new Map()
        var all = []
        for (var i = 0; i < windows.count; ++i) {
            var w = windows.get(i).obj
            if (!w)
                continue
            all.push(w)
            if (hasId(w))
                byId.set(w.windowId, w)
        }
        all.forEach(function(w) { if (w.docked && w.dockedAt) undock(w.dockedAt, w) })

        var screens = Array.isArray(layout.screens) ? layout.screens : []
        for (i = 0; i < screens.length && i < rootDwaPerScreen.length; ++i) {
            var root = rootDwaPerScreen[i]
            var screen = screens[i] || {}
            root.fullScreen = !!screen.hideTitleBars
            // Halves left empty by unknown ids stay split; start from one area.
            if (root.splitted)
                root.hideSplit()
            if (screen.dockAreas)
                root.initFromLayout(screen.dockAreas, byId)
            root.showOverlay(null)
        }
        rootDwaPerScreen.forEach(function(area) { area.showOverlay(null) })

        var entries = Array.isArray(layout.windows) ? layout.windows : []
        entries.forEach(function(entry) {
            var w = entry ? byId.get(entry.id) : undefined
            if (!w)
                return
            var keys = {x: "floatingX", y: "floatingY", height: "floatingHeight", width: "floatingWidth"}
            for (var key in keys) {
                if (entry[key] === undefined)
                    continue
                w[keys[key]] = entry[key]
                if (!w.docked)
                    w[key] = entry[key]
            }
            if (entry.visible)
                w.dwVisible = true
            else if (w.onMinimize)
                w.dwVisible = false
        })
    }

    function reparent(w, parentItem) {
        w.parent = parentItem ? parentItem : w.initialParent
    }
}
