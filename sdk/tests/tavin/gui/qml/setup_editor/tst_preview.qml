// The preview of the live setup's scenes: a tab per scene, the scene item in
// a frame of its aspect ratio showing its camera's picture; and a picture
// of the editor with drawers open.
import QtQuick 2.12
import QtTest 1.2

Item {
    id: root
    width: 1400
    height: 900

    EditorTestCase {
        name: "Preview"
        host: root
        fixtureName: "preview"

        function frame() {
            var canvas = findChild(view, "previewCanvas")
            verify(canvas, "a canvas")
            return canvas.frame
        }

        function test_the_scene_shows_its_cameras_picture() {
            tryVerify(function() { return frame().children.length === 1 })
            var tabs = view.previewTabs
            compare(tabs.count, 1)
            compare(tabs.itemAt(0).text, "Front")
            var f = frame()
            fuzzyCompare(f.width, 2 * f.height, 1)
            var scene = f.children[0]
            compare(scene.width, f.width)
            // The camera shows palette colour 0 (red) from its node.
            var camera = qSetup.cameras.get(fixture.uid("c"))
            verify(camera.source, "the live camera has a picture")
            tryVerify(function() { return fixture.share(f, "#f44336", 24) > 0.5 }, 10000,
                      "the scene's pixels are the camera's red")
        }

        function test_a_new_setup_is_placed_again_and_a_ratio_of_zero_is_one() {
            fixture.load("graph")
            tryVerify(function() { var f = frame(); return f.children.length === 1 && Math.abs(f.width - f.height) < 1 })
        }

        function test_pipeline_cameras_show_their_source_query() {
            var c = node("c")
            setup.get("cameras", 0).set("source_type", 1)
            setup.get("cameras", 0).set("source", "rtsp://camera-c")
            c.update()
            compare(c.sourceType, "Pipeline")
            fixture.initializeLive()
            var camera = qSetup.cameras.get(fixture.uid("c"))
            tryVerify(function() { return camera.source && camera.source.query === "rtsp://camera-c" })
            compare(String(camera.source).indexOf("GstGLVideoItem"), 0)
            // It joins the video controller once GStreamer's item is ready.
            tryVerify(function() { return tavin.video.registered.indexOf("rtsp://camera-c") >= 0 }, 10000)
        }

        function test_screenshot_with_drawers_open() {
            fixture.load("graph")
            view.model = null
            view.model = setup
            var n = node("c")
            mouseClick(n, n.width / 2, 10)
            tryCompare(view.camera_popup, "opened", true)
            var button = findChild(view.camera_popup.contentItem, "fileButton")
            compare(button.text, "\uf220")
            compare(button.font.family, "Material Design Icons")
            // Glyph drawn: the button is as wide as a glyph, not empty.
            verify(button.contentWidth > 8)
            wait(300)
            verify(fixture.save(view, "setup_editor_drawers") !== "")
        }
    }
}
