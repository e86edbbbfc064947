// The scenes window's two report buttons with the real report store:
// "Capture video" of a 4096 × 2048 stream item becomes a report of the
// current event holding a 1920 × 960 H.264 MP4 (moved out of the staging
// file), and "Snapshot" one holding a PNG of what the window shows.
import QtQuick 2.12
import QtQuick.Window 2.3
import QtTest 1.2
import QuickFlux 1.1
import Tavin 1.0
import "qrc:/qf/stores"
import "qrc:/views"

Item {
    id: root
    width: 800
    height: 460

    readonly property var store: MainStore.reportStore

    FileIO { id: files }

    // A stream item as the video controller makes them, redrawn all along.
    Rectangle {
        id: stream
        width: 4096
        height: 2048
        visible: false
        ColorAnimation on color { from: "darkred"; to: "steelblue"; duration: 1000; loops: Animation.Infinite }
    }

    QtObject {
        id: remote
        property var scenes: null
        property ListModel streamModel: ListModel {}
        property int sourceType: 0
        property int currentScene: 0
        property bool lockCurrentScene: false
        property int currentBroadcastScene: 0
        function getSourceItem(type, index) { return stream }
    }

    VideoSources {
        id: sources
        anchors.fill: parent
        remoteSystemStore: remote
        configStore: null
        reportStore: root.store
    }

    SignalSpy {
        id: swapped
        target: root.Window.window
        signalName: "frameSwapped"
    }

    TestCase {
        name: "VideoSourcesCapture"
        when: windowShown

        function button(name) {
            var found = findChild(sources, name)
            verify(found, name)
            return found
        }
        function makeEvent(name) {
            AppDispatcher.dispatch("createEvent", {event: {name: name}})
            return store.currentEvent.path
        }
        function probe(path) {
            return Tools.run("ffprobe", ["-v", "error", "-count_frames", "-show_entries",
                                         "stream=codec_name,width,height,pix_fmt,nb_read_frames",
                                         "-of", "default=noprint_wrappers=1", path])
        }

        function test_1_capture_video_becomes_a_report_of_the_current_event() {
            var path = makeEvent("Capture")
            var capture = button("captureVideo")
            mouseClick(capture)
            verify(capture.checked)
            verify(remote.lockCurrentScene)
            verify(!sources.tabBar.enabled)
            compare(sources.captureSource.textureSize, Qt.size(1920, 960))
            swapped.clear()
            // The report's still is the frame at 1 s: the clip must be longer.
            var started = Date.now()
            tryVerify(function() { return swapped.count >= 15 && Date.now() - started > 1500 }, 30000,
                      "frames recorded over more than a second")
            mouseClick(capture)
            verify(!capture.checked)
            verify(!remote.lockCurrentScene)
            verify(sources.busy)
            tryCompare(store.currentEvent.reports, "count", 1, 30000)
            verify(!sources.busy)
            var report = store.currentEvent.reports.get(0)
            var name = report.entries.snapshot
            compare(name, report.timeStamp + "_snapshot.mp4")
            // Moved: the staging file is gone.
            verify(!files.exists(sources.capture.location))
            var out = probe(files.getPath(path + name))
            verify(out.indexOf("codec_name=h264\nwidth=1920\nheight=960\npix_fmt=yuv420p\n") === 0, out)
            var frames = Number(/nb_read_frames=(\d+)/.exec(out)[1])
            verify(frames > 0, out)
            tryVerify(function() { return files.exists(path + report.timeStamp + "_snapshot_thumb.png") }, 10000)
        }

        function test_2_snapshot_becomes_a_png_report() {
            var path = makeEvent("Still")
            mouseClick(button("snapshot"))
            tryCompare(store.currentEvent.reports, "count", 1, 10000)
            var report = store.currentEvent.reports.get(0)
            compare(report.entries.snapshot, report.timeStamp + "_snapshot.png")
            var image = Qt.createQmlObject("import QtQuick 2.12; Image {}", root)
            image.source = path + report.entries.snapshot
            // What the window shows: the stream fitted into its picture.
            compare(image.sourceSize.width, Math.round(sources.videoSource.width))
            compare(image.sourceSize.height, Math.round(sources.videoSource.height))
            image.destroy()
            verify(!sources.busy)
        }
    }
}
