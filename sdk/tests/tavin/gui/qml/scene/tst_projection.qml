// The views over the projection setup: the virtual cameras the main
// controller runs over the PTZ commands of a stream (here the local
// system's echo of "Head command"), the pad's absolute mode over a drawn
// scene, the camera overlays and the top-down view's markers. The setup is
// made from pose.pto, whose first camera looks at yaw 30 with a lens of 100
// degrees.
import QtQuick 2.12
import QtTest 1.2
import org.tavin.prj 1.0
import "qrc:/qf/actions"
import "qrc:/views"
import "qrc:/views/scene"
import "qrc:/controls/scene"
import "qrc:/BaseTypeUtility.js" as BaseTypeUtility
import "qrc:/Utility.js" as Utility

Item {
    id: page
    width: 900
    height: 450

    Item {
        id: textures
        visible: false
    }
    property var setup: null
    readonly property var camera: setup ? setup.cameras.get(0) : null
    readonly property var scene: setup ? setup.scenes.get(0) : null

    // The remote system store as the views read it.
    QtObject {
        id: store
        property var cameraControllerSources: []
        readonly property var intrinsicsArray: page.setup ? Utility.createModelArrayProxy(page.setup.intrinsics) : []
        readonly property var extrinsicsArray: page.setup ? Utility.createModelArrayProxy(page.setup.extrinsics) : []
    }
    property var controller: null

    // A store that knows the camera controllers before the setup exists.
    QtObject {
        id: early
        property var cameraControllerSources: []
        property var intrinsicsArray: []
        property var extrinsicsArray: []
    }

    VideoSource {
        id: shown
        width: 400
        height: 200
        sourceItem: page.scene
        PanTiltZoomCommandControl {
            id: pad
            anchors.fill: parent
            videoSource: shown
            settings: ({sink: "Head command", mode: "absolute"})
        }
    }

    Component {
        id: outlineComponent
        CameraOutline {}
    }
    Component {
        id: panoramaComponent
        SplitPanoramaOverlay {}
    }
    Component {
        id: topDownComponent
        TopDownView {
            width: 400
            height: 400
            reportStore: null
            mapStore: null
        }
    }

    property var echo: null
    property var received: []

    // A received PTZ command in short: each orientation or lens action with
    // its quantity, offset and units, and a stop.
    function summary(message) {
        var P = BaseTypeUtility.commands.PTZ
        var ptz = P.getPtzCommand(message.get("Commands", 0))
        if (!ptz)
            return null
        var parts = []
        for (var o of BaseTypeUtility.iterator(ptz, "Orientation"))
            parts.push({type: o.get("MyOrientation"), quantity: o.get("Quantity"), offset: o.get("Offset"),
                        units: o.get("Units").get("UnitValue")})
        if (ptz.get("Stop"))
            parts.push({stop: true})
        if (ptz.count("ButtonIdPressed") > 0)
            parts.push({button: ptz.get("ButtonIdPressed", 0)})
        return parts
    }

    TestCase {
        name: "Projection"
        when: windowShown

        readonly property var ptzTypes: BaseTypeUtility.commands.PTZ
        readonly property var unitTypes: BaseTypeUtility.UnitType

        function initTestCase() {
            verify(tavin.systemReady, "the local system runs")
            page.setup = ptoSetups.setupFromPto(ptoDir + "/pose.pto", textures)
            verify(!!page.setup)
            for (var i = 0; i < page.setup.scenes.count; ++i) {
                page.setup.scenes.get(i).width = 4096
                page.setup.scenes.get(i).height = 2048
            }
            echo = tavin.presentation.create_source("?sink=head_echo", {})
            verify(!!echo)
            echo.notify.connect(function(message) {
                var parts = summary(message)
                if (parts)
                    received = received.concat([parts])
            })
        }

        // Sends two buttons in turn and waits for each: the echo may swap
        // neighbours, so what was sent before is in. Gives what came
        // before, without them.
        function settle() {
            for (var m = 1; m <= 2; ++m) {
                AppActions.ptzCommand("MARKER " + m, "Head command")
                var text = "MARKER " + m
                tryVerify(function() {
                    return received.some(function(r) { return r.length === 1 && r[0].button === text })
                }, 10000)
            }
            var before = received.filter(function(r) { return !(r.length === 1 && r[0].button) })
            received = []
            return before
        }

        function init() {
            settle()
        }

        function makeController() {
            var component = Qt.createComponent("file://" + sourceDir + "/app/qel/qml/controls/MainController.qml")
            compare(component.status, Component.Ready, component.errorString())
            var made = component.createObject(page, {stores: {remoteSystemStore: store, configStore: null}})
            verify(!!made)
            return made
        }

        function test_virtual_camera_data() {
            var O = ptzTypes.OrientationType
            var A = ptzTypes.ActionType
            var abs = ptzTypes.OffsetType.ABSOLUTE_OFFSET
            var rel = ptzTypes.OffsetType.RELATIVE_OFFSET
            return [
                {tag: "absolute yaw in radians turns it", orientation: [O.YAW, 1.5708, unitTypes.Radian, abs], yaw: 90},
                {tag: "absolute yaw in degrees", orientation: [O.YAW, -20, unitTypes.Degree, abs], yaw: -20},
                {tag: "absolute pitch and roll", orientation: [O.PITCH, 0.5, unitTypes.Radian, abs], pitch: 28.6479},
                {tag: "relative yaw changes nothing", orientation: [O.YAW, 1.5708, unitTypes.Radian, rel]},
                {tag: "normalized yaw changes nothing", orientation: [O.YAW, 0.5, unitTypes.Normalized, abs]},
                {tag: "speed-like LEFT changes nothing", orientation: [O.LEFT, 0.5, unitTypes.Radian, abs]},
                {tag: "endless yaw changes nothing", orientation: [O.YAW, Infinity, unitTypes.Radian, abs]},
                {tag: "absolute zoom in radians", lens: [A.ZOOM, 1.0472, unitTypes.Radian, abs], fov: 60},
                {tag: "zoom in degrees changes nothing", lens: [A.ZOOM, 60, unitTypes.Degree, abs]},
                {tag: "relative zoom changes nothing", lens: [A.ZOOM, 1.0472, unitTypes.Radian, rel]},
                {tag: "zoom tele changes nothing", lens: [A.ZOOM_TELE, 1.0472, unitTypes.Radian, abs]}
            ]
        }
        // Through the main controller's instantiator, which finds the
        // camera's lens and pose by name.
        function test_virtual_camera(data) {
            var extrinsic = page.camera.extrinsic
            var intrinsic = page.camera.intrinsic
            extrinsic.orientation = TvsProjection.euler(Order.YPR, 10, -20, 30)
            intrinsic.fov = TvsProjection.fov(100, 0.75)
            if (!controller) {
                controller = makeController()
                store.cameraControllerSources = [{source: tavin.presentation.create_source("?sink=head_echo", {}),
                                                  intrinsic: intrinsic.metadata.name,
                                                  extrinsic: extrinsic.metadata.name}]
                tryVerify(function() { return controller.virtualCameras.count === 1 }, 5000)
                compare(controller.virtualCameras.objectAt(0).extrinsic, extrinsic)
                compare(controller.virtualCameras.objectAt(0).intrinsic, intrinsic)
            }
            var lines = Logs.count("")
            var message = Qt.createQmlObject("import Tavin 1.0; Base_type {}", page)
            var command = ptzTypes.addCommand(message)
            if (data.orientation)
                ptzTypes.addOrientation(command, data.orientation[0], data.orientation[1], data.orientation[2],
                                 data.orientation[3])
            if (data.lens) {
                var lens = ptzTypes.addLensAction(command, data.lens[0])
                lens.set("Quantity", data.lens[1])
                lens.get("Units").set("UnitValue", data.lens[2])
                lens.set("Offset", data.lens[3])
            }
            AppActions.ptzCommand(message, "Head command")
            compare(settle().length, 1)
            var o = extrinsic.orientation
            fuzzyCompare(TvsProjection.degrees(o.yaw), data.yaw !== undefined ? data.yaw : 30, 1e-3)
            fuzzyCompare(TvsProjection.degrees(o.pitch), data.pitch !== undefined ? data.pitch : -20, 1e-3)
            fuzzyCompare(TvsProjection.degrees(o.roll), 10, 1e-3)
            compare(o.order, Order.YPR)
            fuzzyCompare(TvsProjection.degrees(intrinsic.fov.value), data.fov !== undefined ? data.fov : 100, 1e-3)
            compare(intrinsic.fov.ratio, 0.75)
            compare(Logs.count(""), lines, "nothing logged per command")
            message.destroy()
        }

        function spherical(x, y) {
            var s = page.scene.pointToSpherical(x * page.scene.width / pad.width, y * page.scene.height / pad.height)
            return {yaw: s.x * Math.PI / 180, pitch: s.y * Math.PI / 180}
        }
        function checkAim(parts, yaw, pitch, offset) {
            compare(parts.length, 2)
            compare(parts[0].type, ptzTypes.OrientationType.YAW)
            compare(parts[1].type, ptzTypes.OrientationType.PITCH)
            fuzzyCompare(parts[0].quantity, yaw, 1e-6)
            fuzzyCompare(parts[1].quantity, pitch, 1e-6)
            for (var i = 0; i < 2; ++i) {
                compare(parts[i].offset, offset)
                compare(parts[i].units, unitTypes.Radian)
            }
        }

        // The stop and the other command among what was sent: the echo may
        // swap the two.
        function split(sent) {
            compare(sent.length, 2)
            var stops = sent.filter(function(parts) { return parts.length === 1 && parts[0].stop })
            compare(stops.length, 1, "one stop")
            return sent.filter(function(parts) { return !(parts.length === 1 && parts[0].stop) })[0]
        }

        // A click aims at the clicked direction of the drawn scene; a drag
        // turns by the angle between the two directions; the release stops.
        function test_pad_absolute_mode() {
            pad.absolute = true
            verify(pad.hasPointToSpherical)
            waitForRendering(shown)
            var at = spherical(100, 50)
            verify(Math.abs(at.yaw) > 0.1, "a point off the centre")
            mouseClick(pad, 100, 50, Qt.LeftButton)
            checkAim(split(settle()), at.yaw, at.pitch, ptzTypes.OffsetType.ABSOLUTE_OFFSET)

            var from = spherical(100, 50)
            var to = spherical(160, 80)
            mousePress(pad, 100, 50, Qt.LeftButton)
            mouseMove(pad, 160, 80, -1, Qt.LeftButton)
            mouseRelease(pad, 160, 80, Qt.LeftButton)
            // No click after the drag.
            checkAim(split(settle()), to.yaw - from.yaw, to.pitch - from.pitch, ptzTypes.OffsetType.RELATIVE_OFFSET)
        }

        function test_orientation_submenu_switches_the_mode() {
            pad.absolute = true
            mouseClick(pad, 200, 100, Qt.RightButton)
            tryVerify(function() { return pad.menu.opened })
            var orientation = null
            for (var i = 0; i < pad.menu.count; ++i) {
                var entry = pad.menu.itemAt(i)
                if (entry && entry.subMenu && entry.subMenu.title === "Orientation")
                    orientation = entry.subMenu
            }
            verify(!!orientation)
            compare(orientation.itemAt(0).text, "Absolute")
            compare(orientation.itemAt(1).text, "Relative")
            orientation.itemAt(1).triggered()
            verify(!pad.absolute)
            orientation.itemAt(0).triggered()
            verify(pad.absolute)
            pad.menu.close()
            settle()
        }

        function test_overlays_data() {
            // fov and yaw in degrees; null for no intrinsic or extrinsic.
            return [
                {tag: "fov 180, yaw 0", fov: 180, yaw: 0, ticks: ["9", "10", "11", "12", "1", "2", "3"], border: 0},
                {tag: "fov 90, yaw 0", fov: 90, yaw: 0, ticks: ["11", "12", "1"], border: 17.25},
                {tag: "no intrinsic, yaw 0", fov: null, yaw: 0, ticks: ["9", "10", "11", "12", "1", "2", "3"],
                 border: 0},
                {tag: "fov 180, yaw 95", fov: 180, yaw: 95, ticks: ["12", "1", "2", "3", "4", "5", "6"], border: 0},
                {tag: "fov 90, no extrinsic", fov: 90, yaw: null, ticks: ["11", "12", "1"], border: 17.25},
                {tag: "fov 360, yaw -170 wraps below 1", fov: 360, yaw: -170,
                 ticks: ["12", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"], border: 0},
                {tag: "fov 60, no extrinsic", fov: 60, yaw: null, ticks: ["11", "12", "1"], border: 23}
            ]
        }
        // The clock-face scale of a panorama and the camera outline read
        // their lens and pose by name from the store.
        function test_overlays(data) {
            var lenses = data.fov === null ? [] : [{metadata: {name: "lens"}, fov: {value: data.fov * Math.PI / 180}}]
            var poses = data.yaw === null ? [] : [{metadata: {name: "pose"}, orientation: {yaw: data.yaw * Math.PI / 180}}]
            var stand = {intrinsicsArray: lenses, extrinsicsArray: poses}
            var settings = {intrinsic: "lens", extrinsic: "pose", color: "red"}
            var panorama = createTemporaryObject(panoramaComponent, page, {remoteSystemStore: stand, settings: settings})
            compare(panorama.labels, data.ticks)
            compare(panorama.tickCount, data.ticks.length)
            compare(panorama.width, 1024)
            var outline = createTemporaryObject(outlineComponent, page, {remoteSystemStore: stand, settings: settings})
            fuzzyCompare(outline.border.width, data.border, 1e-9)
            fuzzyCompare(outline.inner.border.width, Math.max(0, data.border - 4), 1e-9)
            verify(Qt.colorEqual(outline.inner.border.color, "red"))
            compare(outline.width, 1024)
            compare(outline.opacity, 0.7)
        }

        // A marker waits for its camera's pose: none until the setup is
        // there, then at the pose's yaw.
        function test_fov_marker_appears_once_a_heading_exists() {
            page.camera.extrinsic.orientation = TvsProjection.euler(Order.YPR, 0, 0, 45)
            early.cameraControllerSources = [{x: 50, y: 100, intrinsic: page.camera.intrinsic.metadata.name,
                                              extrinsic: page.camera.extrinsic.metadata.name}]
            var view = createTemporaryObject(topDownComponent, page, {remoteSystemStore: early})
            var marker = null
            tryVerify(function() {
                for (var i = 0; i < view.plan.children.length; ++i)
                    if (view.plan.children[i].heading !== undefined)
                        marker = view.plan.children[i]
                return !!marker
            })
            compare(marker.heading, null)
            verify(!marker.canvas.visible)
            early.intrinsicsArray = store.intrinsicsArray
            early.extrinsicsArray = store.extrinsicsArray
            tryVerify(function() { return marker.heading !== null })
            fuzzyCompare(marker.heading, 45, 1e-6)
            fuzzyCompare(marker.fov, TvsProjection.degrees(page.camera.intrinsic.fov.value), 1e-6)
            verify(marker.canvas.visible)
        }
    }
}
