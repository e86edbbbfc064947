import QtQuick 2.15
import QtTest 1.15
import org.tavin.prj 1.0

TestCase {
    name: "Nodes"

    Camera { id: camera }
    Intrinsic { id: intrinsic }
    Extrinsic { id: extrinsic }
    SignalSpy { id: intrinsicChanges; target: intrinsic; signalName: "changed" }

    function make(type) {
        return createTemporaryQmlObject("import org.tavin.prj 1.0; " + type + " {}", this, type)
    }

    function test_defaults() {
        var freshCamera = make("Camera")
        compare(freshCamera.sourceQuery, "")
        compare(freshCamera.metadata, undefined)
        compare(freshCamera.imageplane.width, 1)
        compare(freshCamera.imageplane.dynamic, undefined)
        var freshView = make("View")
        verify(freshView.camera !== null)
        verify(freshView.camera.intrinsic !== null)
        var freshIntrinsic = make("Intrinsic")
        compare(freshIntrinsic.distortion, undefined)
        compare(freshIntrinsic.projection, Projection.NONE)
        compare(make("Extrinsic").isOrientationDynamic, false)
    }

    // What the shell's virtual camera does with a PTZ command.
    function test_orientation_and_fov_as_the_shell_writes_them() {
        extrinsic.orientation = TvsProjection.euler(Order.YPR, 10, 20, 90)
        compare(extrinsic.orientation.order, Order.YPR)
        fuzzyCompare(TvsProjection.degrees(extrinsic.orientation.yaw), 90, 1e-9)
        intrinsicChanges.clear()
        intrinsic.fov = TvsProjection.fov(60, intrinsic.fov.ratio, intrinsic.fov.dynamic)
        fuzzyCompare(TvsProjection.degrees(intrinsic.fov.value), 60, 1e-9)
        compare(intrinsicChanges.count, 1)
        compare(intrinsicChanges.signalArguments[0][0], false)
    }

    function test_orientation_alternatives() {
        extrinsic.orientation = Qt.quaternion(1, 0, 0, 0)
        compare(extrinsic.orientation.yaw, undefined)
        compare(extrinsic.orientation.scalar, 1)
        // A plain script object is no orientation.
        extrinsic.orientation = { yaw: 1, pitch: 0, roll: 0 }
        compare(extrinsic.orientation.scalar, 1)
        extrinsic.orientation = Qt.matrix4x4(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1)
        compare(extrinsic.orientation.m14, 0)
        compare(extrinsic.orientation.m44, 0)
        compare(extrinsic.orientation.m33, 1)
    }

    function test_a_member_written_goes_back_through_the_owner() {
        camera.imageplane.width = 0.5
        compare(camera.imageplane.width, 0.5)
        intrinsic.distortion = TvsProjection.panotools(0.1, 0.2, 0.3)
        compare(intrinsic.distortion.b, 0.2)
    }

    function test_links() {
        var linkedView = make("View")
        var linkedCamera = make("Camera")
        var spy = createTemporaryQmlObject("import QtTest 1.15; SignalSpy { signalName: \"changed\" }", this)
        spy.target = linkedView
        linkedView.camera = linkedCamera
        compare(linkedView.camera, linkedCamera)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], false)
        linkedView.camera = linkedCamera
        compare(spy.count, 1)
        linkedCamera.extrinsic.position = TvsProjection.position(1, 2, 3)
        compare(spy.count, 2)
    }
}
