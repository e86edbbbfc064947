// Fitting a picture into its window, and the capture texture's size.
import QtQuick 2.12
import QtQuick.Controls.Material 2.2
import QtTest 1.2
import "qrc:/views"

Item {
    id: page
    width: 1000
    height: 800

    Item { id: picture; width: 4096; height: 2048 }

    Item {
        id: frame
        width: 800
        height: 800
        VideoSource {
            id: view
            anchors.centerIn: parent
            configStore: null
        }
    }

    QtObject {
        id: remote
        property var item: null
        property var scenes: null
        property ListModel streamModel: ListModel {}
        property int sourceType: 0
        property int currentScene: 0
        property bool lockCurrentScene: false
        property int currentBroadcastScene: 0
        function getSourceItem(type, index) { return item }
    }
    QtObject {
        id: report
        property int capturedVideoWidth: 1920
    }

    VideoSources {
        id: sources
        visible: false
        width: 600
        height: 400
        remoteSystemStore: remote
        configStore: null
        reportStore: report
    }

    TestCase {
        name: "Sizes"
        when: windowShown

        function test_fit_data() {
            return [
                {tag: "wide picture, square window", pw: 800, ph: 800, iw: 4096, ih: 2048, w: 800, h: 400},
                {tag: "wide picture, wider window", pw: 1000, ph: 300, iw: 4096, ih: 2048, w: 600, h: 300},
                {tag: "tall picture", pw: 800, ph: 800, iw: 1000, ih: 2000, w: 400, h: 800},
                {tag: "no size fills the window", pw: 700, ph: 500, iw: 0, ih: 0, w: 700, h: 500}
            ]
        }
        function test_fit(data) {
            frame.width = data.pw
            frame.height = data.ph
            picture.width = data.iw
            picture.height = data.ih
            view.sourceItem = picture
            compare(view.width, data.w)
            compare(view.height, data.h)
        }
        function test_fit_without_an_item() {
            frame.width = 640
            frame.height = 480
            view.sourceItem = null
            compare(view.width, 640)
            compare(view.height, 480)
        }

        function test_capture_texture_data() {
            return [
                {tag: "4096 x 2048", iw: 4096, ih: 2048, w: 1920, h: 960},
                {tag: "aspect 0.5625", iw: 1600, ih: 900, w: 1920, h: 1080},
                {tag: "1083.4 rounds down to 1080", iw: 1920, ih: 1083.4, w: 1920, h: 1080},
                {tag: "unknown aspect is square", iw: 0, ih: 0, w: 1920, h: 1920}
            ]
        }
        function test_capture_texture(data) {
            picture.width = data.iw
            picture.height = data.ih
            remote.item = picture
            compare(sources.captureSource.textureSize.width, data.w)
            compare(sources.captureSource.textureSize.height, data.h)
            remote.item = null
        }
    }
}
