// Camera binding without the GStreamer QML module: the video controller's
// items, one camera per start-up delay from the end of the list, false
// colour through the shader with settings shared by name, and overlays
// from the settings file limited to the program's resources.
import QtQuick 2.12
import QtTest 1.2
import "qrc:/qf/actions"
import "qrc:/views"

Item {
    id: page
    width: 800
    height: 600

    component Camera: QtObject {
        property var metadata: ({name: ""})
        property string sourceQuery: ""
        property var source: null
    }

    Camera { id: front; metadata: ({name: "Front"}); sourceQuery: "?sink=front" }
    Camera { id: mast; metadata: ({name: "Mast"}) }
    Camera { id: ir; metadata: ({name: "IR Camera"}); sourceQuery: "?sink=ir" }
    Camera { id: ir2; metadata: ({name: "IR 2"}); sourceQuery: "?sink=ir2" }
    Camera { id: rear; metadata: ({name: "Rear"}); sourceQuery: "?sink=rear" }
    Camera { id: foreign; metadata: ({name: "Foreign"}) }
    Camera { id: blank; metadata: ({name: "Blank"}) }

    QtObject {
        id: remote
        property var camerasArray: [mast, foreign, blank]
        property int sceneCameraStartupDelay: 150
        property bool useOneDecoderPerCamera: true
        property var falseColoringCameras: ["IR Camera", "IR 2"]
        property var falseColoringSettings: ({})
        property var initializingCameras: ({total: 0, todo: 0, progress: 0})
    }
    QtObject {
        id: config
        property var cameraSettings: ({
            "Mast": {source: "/views/scene/InfoOverlay.qml", displayName: "Mast view", aspectRatio: 1.5},
            "Foreign": {source: "file:///tmp/overlay.qml"},
            "Blank": {source: ""}
        })
    }

    // The hidden textures container of the main window.
    Item {
        id: textures
        width: 400
        height: 300
        SceneUiCamerasLoader {
            id: loader
            remoteSystemStore: remote
            configStore: config
        }
    }

    SignalSpy { id: finished; target: loader; signalName: "finishedLoadingCameras" }

    TestCase {
        name: "CameraBindingQtAv"
        when: windowShown

        function initTestCase() {
            Logs.listen()
        }
        function init() {
            tavin.video.rootItem = textures
            tavin.video.reset()
            finished.clear()
            front.source = ir.source = ir2.source = rear.source = null
        }

        function test_a_missing_module_is_logged_once_and_overlays_load_from_resources_only() {
            compare(loader.component.status, Component.Error)
            compare(Logs.count("Error loading GstGLVideoItem:"), 1)
            // Set when the loader was made, before any binding.
            verify(mast.source !== null)
            compare(mast.source.displayName, "Mast view")
            compare(mast.source.width, 1536)
            compare(mast.source.height, 1024)
            compare(foreign.source, loader.placeholder)
            compare(blank.source, loader.placeholder)
            compare(Logs.count("Camera overlay of Foreign refused"), 1)
            compare(loader.overlayUrl("qrc:/views/scene/InfoOverlay.qml", "x"), "qrc:/views/scene/InfoOverlay.qml")
            ignoreWarning(/refused/)
            compare(loader.overlayUrl("//host/share/x.qml", "x"), "")
            ignoreWarning(/refused/)
            compare(loader.overlayUrl("http://example.invalid/x.qml", "x"), "")
        }

        function test_cameras_bind_from_the_end_one_per_delay() {
            remote.falseColoringSettings = {}
            remote.camerasArray = [front, mast, rear]
            AppActions.bindSources()
            compare(remote.initializingCameras.total, 2)
            finished.wait(5000)
            var calls = tavin.video.requested
            compare(calls.length, 2)
            compare(calls[0].query, "?sink=rear")
            compare(calls[1].query, "?sink=front")
            verify(calls[1].time - calls[0].time >= 140, calls[1].time - calls[0].time)
            compare(rear.source.objectName, "?sink=rear")
            compare(front.source.objectName, "?sink=front")
            compare(remote.initializingCameras.todo, 0)
            compare(Logs.count("Error loading GstGLVideoItem:"), 1)
        }

        function test_false_colour_cameras_share_settings_by_name() {
            remote.sceneCameraStartupDelay = 20
            remote.falseColoringSettings = {
                "IR Camera": {useFalseColoring: true, irRange: [0.2, 0.4], blackHot: false},
                "IR 2": "IR Camera"
            }
            remote.camerasArray = [ir, ir2]
            AppActions.bindSources()
            finished.wait(5000)
            verify(ir.source !== null && ir2.source !== null)
            verify(ir.source.settings === ir2.source.settings, "one settings object")
            compare(ir.source.src.objectName, "?sink=ir")
            compare(ir.source.settings.irRange, [0.2, 0.4])
            // Both read the stored value back by name.
            compare(remote.falseColoringSettings["IR 2"], "IR Camera")
            ir2.source.settings.blackHot = true
            compare(JSON.parse(JSON.stringify(remote.falseColoringSettings)),
                    {"IR Camera": {useFalseColoring: true, irRange: [0.2, 0.4], blackHot: true}, "IR 2": "IR Camera"})

            // Red 0.3 in [0.2, 0.4] is the middle of the scale. The scale is
            // 20 times steeper than the 8-bit input: a step of it is 20 out.
            ir2.source.settings.blackHot = false
            waitForRendering(ir.source)
            var image = grabImage(ir.source)
            fuzzyCompare(image.red(5, 5), 128, 24)
            fuzzyCompare(image.green(5, 5), 255, 8)
            fuzzyCompare(image.blue(5, 5), 128, 24)
            remote.sceneCameraStartupDelay = 150
        }

        function test_rebinding_replaces_shaders_and_leaves_controller_items() {
            remote.sceneCameraStartupDelay = 20
            remote.falseColoringSettings = {}
            remote.camerasArray = [ir]
            AppActions.bindSources()
            finished.wait(5000)
            var shader = ir.source
            var item = shader.src
            finished.clear()
            AppActions.bindSources()
            finished.wait(5000)
            verify(ir.source !== shader)
            verify(item.parent === textures, "the controller's item is not destroyed")
            remote.sceneCameraStartupDelay = 150
        }
    }
}
