// Camera binding with the GStreamer QML module (a stand-in for the
// plug-in's item): one item at a time, the next only once the previous
// one reports its GL context; registered then, unregistered when a new
// binding destroys it.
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
    Camera { id: a; metadata: ({name: "A"}); sourceQuery: "?sink=a" }
    Camera { id: b; metadata: ({name: "B"}); sourceQuery: "?sink=b" }
    Camera { id: c; metadata: ({name: "C"}); sourceQuery: "?sink=c" }

    QtObject {
        id: remote
        property var camerasArray: []
        property int sceneCameraStartupDelay: 50
        property bool useOneDecoderPerCamera: false
        property var falseColoringCameras: []
        property var falseColoringSettings: ({})
        property var initializingCameras: ({total: 0, todo: 0, progress: 0})
    }

    Item {
        id: textures
        SceneUiCamerasLoader {
            id: loader
            remoteSystemStore: remote
            configStore: null
        }
    }
    SignalSpy { id: finished; target: loader; signalName: "finishedLoadingCameras" }

    TestCase {
        name: "CameraBindingGStreamer"
        when: windowShown

        function videoItems() {
            var found = []
            for (var i = 0; i < textures.children.length; ++i)
                if (textures.children[i].query !== undefined)
                    found.push(textures.children[i])
            return found
        }

        function test_items_start_one_after_the_other() {
            Logs.listen()
            compare(loader.component.status, Component.Ready)
            compare(Logs.count("Error loading GstGLVideoItem:"), 0)
            tavin.video.reset()
            remote.camerasArray = [a, b, c]
            AppActions.bindSources()
            tryVerify(function() { return videoItems().length === 1 }, 5000)
            var first = videoItems()[0]
            compare(first.query, "?sink=c")
            compare(first.useNewDecoder, false)
            compare([first.x, first.y], [2, 2])
            compare(c.source, first)
            // Nothing more until the item has its GL context.
            wait(4 * remote.sceneCameraStartupDelay)
            compare(videoItems().length, 1)
            compare(tavin.video.registered.length, 0)

            first.itemInitialized = true
            compare(tavin.video.registered.length, 1)
            compare(tavin.video.registered[0].item, first)
            compare(tavin.video.registered[0].query, "?sink=c")
            compare(tavin.video.registered[0].newDecoder, false)
            tryVerify(function() { return videoItems().length === 2 }, 5000)
            var second = videoItems()[1]
            compare(second.query, "?sink=b")
            compare(Logs.count("VideoItem initialized: ?sink=c"), 1)
            second.itemInitialized = true
            tryVerify(function() { return videoItems().length === 3 }, 5000)
            compare(videoItems()[2].query, "?sink=a")
            verify(finished.count === 0)
            videoItems()[2].itemInitialized = true
            finished.wait(5000)
            compare(remote.initializingCameras.todo, 0)
            compare(tavin.video.requested.length, 0)

            // A new binding destroys them; each leaves the controller.
            remote.camerasArray = []
            AppActions.bindSources()
            tryVerify(function() { return videoItems().length === 0 }, 5000)
            tryVerify(function() { return tavin.video.unregistered.length === 3 }, 5000)
            compare(tavin.video.unregistered, ["?sink=c", "?sink=b", "?sink=a"])
        }

        function test_an_item_without_a_query_is_not_registered() {
            Logs.listen()
            var item = loader.component.createObject(page, {query: ""})
            item.itemInitialized = true
            compare(Logs.count("GstGLVideoItem not Initialized: "), 1)
            item.destroy()
        }
    }
}
