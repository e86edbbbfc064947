// Imports the projection module as the program registers it, uses its
// singleton, enum holders and node types, and quits with 0 when they give
// the expected values (3 otherwise).
import QtQuick 2.12
import QtQuick.Window 2.3
import org.tavin.prj 1.0

Window {
    visible: true
    title: "Qelvane"

    View { id: view }
    Camera { id: camera }

    Component.onCompleted: {
        view.camera = camera
        camera.extrinsic.orientation = TvsProjection.euler(Order.ZYX, 0, 0, 90)
        var ok = TvsProjection.degrees(Math.PI) === 180
            && view.camera === camera
            && camera.extrinsic.orientation.order === Order.YPR
            && Projection.FISHEYE_STEREOGRAPHIC === 5
        Qt.exit(ok ? 0 : 3)
    }
}
