// The hidden textures container with the camera loader, as the main window
// has them, under a store that reads its cameras from the video
// controller's setup as the remote system store does; the first scene
// fills the window. `bind` binds the cameras through the QtAV path.
import QtQuick 2.12
import "qrc:/views"
import "qrc:/Utility.js" as Utility

Rectangle {
    id: page
    color: "#404040"

    property alias textures: textures
    readonly property var setup: tavin.video.setup
    readonly property var scenes: setup && setup.scenes ? setup.scenes : null
    readonly property int cameraCount: store.camerasArray.length
    property int boundCount: 0
    readonly property int camerasLeft: store.initializingCameras.todo

    QtObject {
        id: store
        readonly property var camerasArray: page.setup && page.setup.cameras
                                            ? Utility.createModelArrayProxy(page.setup.cameras) : []
        property int sceneCameraStartupDelay: 10
        property bool useOneDecoderPerCamera: true
        property var falseColoringCameras: []
        property var falseColoringSettings: ({})
        property var initializingCameras: ({total: 0, todo: 0, progress: 0})
    }

    Item {
        id: textures
        visible: false
        SceneUiCamerasLoader {
            id: loader
            remoteSystemStore: store
            configStore: null
            onFinishedLoadingCameras: {
                var cameras = Array.prototype.slice.call(store.camerasArray)
                page.boundCount = cameras.filter(function(camera) { return !!camera.source }).length
            }
        }
    }
    VideoSource {
        anchors.centerIn: parent
        sourceItem: page.scenes && page.scenes.count > 0 ? page.scenes.get(0) : null
    }

    function bind() {
        loader.component = null
        loader.bind()
    }
}
