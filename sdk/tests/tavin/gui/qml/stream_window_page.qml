// A dock area over the hidden textures container and the camera loader, as
// the main window has them; `open` makes a stream window, under QtAV when
// `gst` is false.
import QtQuick 2.12
import QtQuick.Controls.Material 2.2
import "qrc:/controls/dock"
import "qrc:/views"

Rectangle {
    id: page
    color: "#000"
    Material.theme: Material.Dark
    Material.accent: "#1bb7ea"

    property alias textures: textures

    Item {
        id: textures
        visible: false
        SceneUiCamerasLoader {
            id: loader
            remoteSystemStore: null
            configStore: null
        }
    }
    DockArea {
        id: area
        anchors.fill: parent
        name: "Screen 1"
        Component.onCompleted: DockManager.setRootDockAreaForScreen(this)
    }
    Component {
        id: made
        StreamWindow {
            title: "Camera"
            x: 20
            y: 20
            width: 600
            height: 400
            query: "?sink=video out"
            camerasLoader: loader
            textures: page.textures
            remoteSystemStore: null
        }
    }
    property Component gstComponent: null
    function open(gst) {
        if (!gstComponent)
            gstComponent = loader.component
        loader.component = gst ? gstComponent : null
        return made.createObject(area)
    }
}
