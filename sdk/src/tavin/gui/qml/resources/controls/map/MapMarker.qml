// A source's position: a disc, and when the heading is known a square whose
// outer corner points in the heading direction.
import QtQuick 2.12
import QtQuick.Controls.Material 2.2
import QtGraphicalEffects 1.0

Item {
    id: marker

    property var heading: null
    property real size: 50
    property color color: Material.accent
    property real padding: 20

    width: size + 2 * padding
    height: width

    Item {
        id: shape
        anchors.fill: parent
        visible: false

        Rectangle {
            x: marker.padding
            y: marker.padding
            width: marker.size
            height: width
            radius: width / 2
            color: marker.Material.background
        }
        Rectangle {
            // Opacity, not visibility: a child shown later inside the
            // hidden shadow source was not drawn.
            opacity: marker.heading !== null && marker.heading !== undefined ? 1 : 0
            x: marker.padding
            y: marker.padding
            width: marker.size / 2
            height: width
            radius: 2
            color: marker.color
            transform: Rotation {
                origin.x: marker.size / 2
                origin.y: marker.size / 2
                angle: (marker.heading !== null && marker.heading !== undefined ? marker.heading : 0) + 45
            }
        }
    }
    DropShadow {
        anchors.fill: shape
        source: shape
        radius: 5
        samples: 5
        color: "#A0000000"
        horizontalOffset: 0
        verticalOffset: 0
    }
}
