// A pad that steers a camera: dragging sets a pan and tilt speed from the
// pointer's offset to the centre, the wheel zooms (in steps or at a speed
// until it rests), releasing stops. In absolute mode, over a scene, a
// click aims at the direction under the pointer and dragging turns by the
// angle the pointer moved across the scene.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import Tavin 1.0
import "qrc:/qf/stores"
import "qrc:/qf/actions"
import "qrc:/controls"
import "qrc:/BaseTypeUtility.js" as BaseTypeUtility
import "qrc:/controls/MaterialSymbolic.js" as Symbols

Item {
    id: pad

    property var settings: ({})
    // The "VideoSource.qml" the pad lies over, when it is a scene control.
    property var videoSource: null

    property bool absolute: !!settings && settings.mode === "absolute"
    property bool steppedZoom: !!settings && !!settings.steppedZoom
    property string sink: settings && settings.sink ? settings.sink : "Head command"
    property bool zoom: !settings || settings.zoom !== false
    readonly property real minHorizontalSpeed: numberOr(settings ? settings.minHorizontalSpeed : undefined, 0.1)
    readonly property real minVerticalSpeed: numberOr(settings ? settings.minVerticalSpeed : undefined, 0.1)
    readonly property int wheelTimeout: numberOr(settings ? settings.wheelTimeout : undefined, 500)
    readonly property alias crosshair: crosshair
    readonly property alias menu: menu
    readonly property bool hasPointToSpherical: !!videoSource && !!videoSource.sourceItem
                                                && typeof videoSource.sourceItem.pointToSpherical === "function"

    readonly property var ptz: BaseTypeUtility.commands.PTZ
    readonly property var lensActions: [
        {action: ptz.ActionType.ZOOM_WIDE, symbol: "MagnifyMinus"},
        {action: ptz.ActionType.ZOOM_TELE, symbol: "MagnifyPlus"},
        {action: ptz.ActionType.FOCUS_FAR, symbol: "ImageFilterCenterFocusMinus"},
        {action: ptz.ActionType.FOCUS_NEAR, symbol: "ImageFilterCenterFocusPlus"}
    ]

    property var onPopupMenu: function(button, point) {
        if (hasPointToSpherical)
            menu.popup(pad, point.x, point.y)
    }

    readonly property Base_type message: Base_type {}

    property int pressedButton: Qt.NoButton
    property bool moved: false
    property point last: Qt.point(-1, -1)
    property point pointer: Qt.point(width / 2, height / 2)
    property bool arrowShown: false

    function numberOr(value, fallback) {
        return typeof value === "number" && isFinite(value) ? value : fallback
    }

    function sendMessage() {
        AppActions.ptzCommand(message, sink)
    }
    function sendStop() {
        var command = ptz.addCommand(message)
        command.set("Stop", true)
        lensTip.visible = false
        sendMessage()
    }
    function sendLensAction(index) {
        var entry = lensActions[index]
        if (!entry)
            return
        ptz.addLensAction(ptz.addCommand(message), entry.action)
        lensTip.text = Symbols[entry.symbol]
        lensTip.visible = true
        sendMessage()
    }
    function sendSpeed(x, y) {
        var dx = Math.max(-1, Math.min(1, x / width * 2 - 1))
        var dy = Math.max(-1, Math.min(1, y / height * 2 - 1))
        var mx = Math.abs(dx) - minHorizontalSpeed
        var my = Math.abs(dy) - minVerticalSpeed
        var command = ptz.addCommand(message)
        var O = ptz.OrientationType
        if (mx > 0)
            ptz.addOrientation(command, dx < 0 ? O.LEFT : O.RIGHT, mx)
        if (my > 0)
            ptz.addOrientation(command, dy < 0 ? O.UP : O.DOWN, my)
        if (mx <= 0 && my <= 0)
            command.set("Stop", true)
        sendMessage()
    }
    function sendZoomStep(angleDeltaY) {
        var lens = ptz.addLensAction(ptz.addCommand(message), ptz.ActionType.ZOOM)
        lens.set("Quantity", -angleDeltaY / 3600)
        sendMessage()
    }
    // Yaw and pitch of a pad point on the scene under it, in degrees.
    function pointToSpherical(point) {
        if (!hasPointToSpherical)
            return null
        var item = videoSource.sourceItem
        return item.pointToSpherical(point.x * item.width / width, point.y * item.height / height)
    }

    // YAW and PITCH of a pad point's direction, in radians with
    // ABSOLUTE_OFFSET; nothing without a scene.
    function sendAim(point) {
        var aim = pointToSpherical(point)
        if (!aim)
            return
        sendOrientation(aim.x, aim.y, ptz.OffsetType.ABSOLUTE_OFFSET)
    }
    // YAW and PITCH by the angle between two pad points' directions, in
    // radians with RELATIVE_OFFSET; nothing without a scene.
    function sendTurn(from, to) {
        var a = pointToSpherical(from)
        var b = pointToSpherical(to)
        if (!a || !b)
            return
        sendOrientation(b.x - a.x, b.y - a.y, ptz.OffsetType.RELATIVE_OFFSET)
    }
    function sendOrientation(yawDegrees, pitchDegrees, offset) {
        var command = ptz.addCommand(message)
        var radian = BaseTypeUtility.UnitType.Radian
        ptz.addOrientation(command, ptz.OrientationType.YAW, yawDegrees * Math.PI / 180, radian, offset)
        ptz.addOrientation(command, ptz.OrientationType.PITCH, pitchDegrees * Math.PI / 180, radian, offset)
        sendMessage()
    }

    // The stop goes the timeout after the last wheel step by the clock: a
    // Quick timer follows the animation clock, which may run ahead of it.
    property double lastWheel: 0
    Timer {
        id: wheelTimer
        onTriggered: {
            var left = pad.wheelTimeout - (Date.now() - pad.lastWheel)
            if (left > 0) {
                interval = left
                start()
                return
            }
            pad.sendStop()
        }
    }
    function restartWheelTimer() {
        lastWheel = Date.now()
        wheelTimer.interval = wheelTimeout
        wheelTimer.restart()
    }

    Canvas {
        id: arrow
        anchors.fill: parent
        visible: pad.arrowShown && !pad.absolute
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            if (!visible)
                return
            var cx = width / 2
            var cy = height / 2
            var dx = pad.pointer.x - cx
            var dy = pad.pointer.y - cy
            var length = Math.sqrt(dx * dx + dy * dy)
            if (length < 1)
                return
            var angle = Math.atan2(dy, dx)
            var path = function() {
                ctx.save()
                ctx.translate(cx, cy)
                ctx.rotate(angle)
                ctx.beginPath()
                if (Math.abs(dx) > 50 || Math.abs(dy) > 50) {
                    ctx.moveTo(20, 0)
                    ctx.lineTo(Math.max(20, length - 30), 0)
                }
                var heads = Math.max(1, Math.ceil((Math.abs(dx) + Math.abs(dy)) / (width + height) * 18))
                var scale = 1
                var tip = length
                for (var i = 0; i < heads; ++i) {
                    var size = 50 * scale
                    var spread = size * Math.tan(Math.PI / 6)
                    ctx.moveTo(tip - size, -spread)
                    ctx.lineTo(tip, 0)
                    ctx.lineTo(tip - size, spread)
                    tip -= size * 0.6
                    scale *= 0.8
                }
                ctx.restore()
            }
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            path()
            ctx.lineWidth = 5
            ctx.strokeStyle = "#bbb"
            ctx.stroke()
            path()
            ctx.lineWidth = 3
            ctx.strokeStyle = "#333"
            ctx.stroke()
        }
    }

    Text {
        id: crosshair
        anchors.centerIn: parent
        text: "+"
        font.pixelSize: 24
        color: "#333"
        style: Text.Outline
        styleColor: "#bbb"
        opacity: 0.8
        visible: area.containsMouse && !pad.absolute
    }

    ToolTip {
        id: lensTip
        parent: crosshair
        x: (crosshair.width - width) / 2
        y: -height - 8
        font.family: "Material Design Icons"
        font.pixelSize: 32
        visible: false
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: {
            lensTip.visible = false
            pad.pressedButton = mouse.button
            pad.moved = false
            if (mouse.button === Qt.LeftButton) {
                pad.last = Qt.point(mouse.x, mouse.y)
                if (!pad.absolute) {
                    pad.pointer = pad.last
                    pad.arrowShown = true
                    arrow.requestPaint()
                }
            }
        }
        onPositionChanged: {
            if (!(mouse.buttons & Qt.LeftButton))
                return
            if (mouse.x === pad.last.x && mouse.y === pad.last.y)
                return
            pad.moved = true
            // A copy: the property's value type follows later writes.
            var from = Qt.point(pad.last.x, pad.last.y)
            pad.last = Qt.point(mouse.x, mouse.y)
            if (pad.absolute) {
                if (mouse.x >= 0 && mouse.y >= 0 && mouse.x < pad.width && mouse.y < pad.height)
                    pad.sendTurn(from, pad.last)
                return
            }
            pad.sendSpeed(mouse.x, mouse.y)
            pad.pointer = pad.last
            arrow.requestPaint()
        }
        onReleased: {
            pad.arrowShown = false
            arrow.requestPaint()
            pad.sendStop()
        }
        onCanceled: {
            pad.arrowShown = false
            arrow.requestPaint()
            pad.sendStop()
        }
        onClicked: {
            // The end of a drag is no click.
            if (pad.moved)
                return
            if (mouse.button === Qt.RightButton && pad.hasPointToSpherical)
                menu.popup(pad, mouse.x, mouse.y)
            else if (mouse.button === Qt.LeftButton && pad.absolute)
                pad.sendAim(Qt.point(mouse.x, mouse.y))
        }
        onPressAndHold: {
            if (!pad.moved && mouse.source === Qt.MouseEventSynthesizedByQt && pad.hasPointToSpherical)
                menu.popup(pad, mouse.x, mouse.y)
        }
        onWheel: {
            if (!pad.zoom)
                return
            if (pad.steppedZoom) {
                pad.sendZoomStep(wheel.angleDelta.y)
                return
            }
            pad.sendLensAction((wheel.angleDelta.y > 0 ? 1 : 0) + (wheel.modifiers & Qt.ControlModifier ? 2 : 0))
            pad.restartWheelTimer()
        }
    }

    PinchArea {
        anchors.fill: parent
        enabled: false
    }

    Menu {
        id: menu
        enabled: pad.hasPointToSpherical
        Row {
            spacing: 2
            SymbolicToolButton {
                symbol: "ChevronLeft"
                text: qsTr("Previous viewpoint.")
                onClicked: AppActions.ptzCommand("PREVIOUS_VIEWPOINT", pad.sink)
            }
            SymbolicToolButton {
                symbol: "Restore"
                text: qsTr("Restore the viewpoint position.")
                onClicked: { AppActions.ptzCommand("RESET", pad.sink); menu.close() }
            }
            SymbolicToolButton {
                symbol: "ChevronRight"
                text: qsTr("Next viewpoint.")
                onClicked: AppActions.ptzCommand("NEXT_VIEWPOINT", pad.sink)
            }
            SymbolicToolButton {
                symbol: "ContentSave"
                text: qsTr("Store the viewpoint new position.")
                onClicked: { AppActions.ptzCommand("STORE", pad.sink); menu.close() }
            }
        }
        MenuItem {
            text: qsTr("Zoom out")
            onPressedChanged: pressed ? pad.sendLensAction(0) : pad.sendStop()
        }
        MenuItem {
            text: qsTr("Zoom in")
            onPressedChanged: pressed ? pad.sendLensAction(1) : pad.sendStop()
        }
        MenuItem {
            text: qsTr("Send STOP command.")
            onTriggered: pad.sendStop()
        }
        Menu {
            title: qsTr("Orientation")
            MenuItem { text: qsTr("Absolute"); checkable: true; checked: pad.absolute; onTriggered: pad.absolute = true }
            MenuItem { text: qsTr("Relative"); checkable: true; checked: !pad.absolute; onTriggered: pad.absolute = false }
        }
        Menu {
            title: qsTr("Zoom mode")
            MenuItem { text: qsTr("Stepped"); checkable: true; checked: pad.steppedZoom; onTriggered: pad.steppedZoom = true }
            MenuItem { text: qsTr("Speed"); checkable: true; checked: !pad.steppedZoom; onTriggered: pad.steppedZoom = false }
        }
    }
}
