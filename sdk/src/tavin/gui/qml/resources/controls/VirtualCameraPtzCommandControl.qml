// Turns a projected camera of the setup as PTZ commands received from a
// stream say: absolute roll, pitch and yaw aim its extrinsic, an absolute
// zoom in radians sets its intrinsic's field of view. Commands it cannot
// apply (relative, normalised, not finite) change nothing and are not
// logged, so a stream of them cannot flood the log.
import QtQuick 2.12
import org.tavin.prj 1.0
import "qrc:/BaseTypeUtility.js" as BaseTypeUtility

QtObject {
    id: control

    // A base-type source; every message it delivers is applied.
    property var target: null
    property var intrinsic: null
    property var extrinsic: null

    readonly property var ptz: BaseTypeUtility.commands.PTZ

    function finite(value) {
        return typeof value === "number" && isFinite(value)
    }

    function applyOrientations(command) {
        var angles = {
            roll: TvsProjection.degrees(extrinsic.orientation.roll),
            pitch: TvsProjection.degrees(extrinsic.orientation.pitch),
            yaw: TvsProjection.degrees(extrinsic.orientation.yaw)
        }
        if (!finite(angles.roll) || !finite(angles.pitch) || !finite(angles.yaw))
            return
        var O = ptz.OrientationType
        var names = {}
        names[O.ROLL] = "roll"
        names[O.PITCH] = "pitch"
        names[O.YAW] = "yaw"
        var changed = false
        for (var o of BaseTypeUtility.iterator(command, "Orientation")) {
            var quantity = o.get("Quantity")
            var radian = BaseTypeUtility.isRadian(o)
            if (!finite(quantity) || !(radian || BaseTypeUtility.isDegree(o)))
                continue
            if (o.get("Offset") !== ptz.OffsetType.ABSOLUTE_OFFSET)
                continue
            var name = names[o.get("MyOrientation")]
            if (!name)
                continue
            angles[name] = radian ? TvsProjection.degrees(quantity) : quantity
            changed = true
        }
        if (changed)
            extrinsic.orientation = TvsProjection.euler(extrinsic.orientation.order, angles.roll, angles.pitch, angles.yaw)
    }

    function applyLens(command) {
        var fov = intrinsic.fov
        var degrees = TvsProjection.degrees(fov.value)
        var changed = false
        for (var l of BaseTypeUtility.iterator(command, "Lens")) {
            var quantity = l.get("Quantity")
            if (!finite(quantity) || !BaseTypeUtility.isRadian(l))
                continue
            if (l.get("Offset") !== ptz.OffsetType.ABSOLUTE_OFFSET || l.get("Action") !== ptz.ActionType.ZOOM)
                continue
            degrees = TvsProjection.degrees(quantity)
            changed = true
        }
        if (changed)
            intrinsic.fov = TvsProjection.fov(degrees, fov.ratio, fov.dynamic)
    }

    function apply(message) {
        if (!message)
            return
        for (var entry of BaseTypeUtility.iterator(message, "Commands")) {
            var command = ptz.getPtzCommand(entry)
            if (!command)
                continue
            if (extrinsic && extrinsic.orientation)
                applyOrientations(command)
            if (intrinsic && intrinsic.fov)
                applyLens(command)
        }
    }

    property var connected: null
    function connectTarget() {
        if (connected && connected.notify)
            connected.notify.disconnect(apply)
        connected = target
        if (connected && connected.notify)
            connected.notify.connect(apply)
    }
    onTargetChanged: connectTarget()
    Component.onCompleted: connectTarget()
    Component.onDestruction: {
        if (connected && connected.notify)
            connected.notify.disconnect(apply)
    }
}
