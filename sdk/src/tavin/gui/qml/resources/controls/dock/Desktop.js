// The virtual desktop made of the screens, each with virtualX, virtualY,
// width and height.
.pragma library

// The bounding rectangle of all screens. Screens may lie left of or above
// the primary one (negative origin), and side by side or stacked: the size
// is the largest right or bottom edge minus the smallest x or y, not a sum.
function bounds(screens) {
    if (!screens || screens.length === 0)
        return {x: 0, y: 0, width: 0, height: 0}
    var left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity
    for (var i = 0; i < screens.length; ++i) {
        var s = screens[i]
        left = Math.min(left, s.virtualX)
        top = Math.min(top, s.virtualY)
        right = Math.max(right, s.virtualX + s.width)
        bottom = Math.max(bottom, s.virtualY + s.height)
    }
    return {x: left, y: top, width: right - left, height: bottom - top}
}
