// The top-down plan, the false-colour menu and the broadcast screen over
// stand-in stores.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtTest 1.2
import "qrc:/views"
import "qrc:/controls/scene"

Item {
    id: page
    width: 1200
    height: 700

    Material.theme: Material.Dark
    Material.accent: "#1bb7ea"

    QtObject {
        id: yawed
        property var metadata: ({name: "Turret"})
        property var orientation: ({roll: 0, pitch: 0, yaw: Math.PI / 2})
    }
    QtObject {
        id: wide
        property var metadata: ({name: "Wide"})
        property var fov: ({value: Math.PI / 3, ratio: 1, dynamic: false})
    }
    QtObject {
        id: remote
        property var cameraControllerSources: [
            {x: 50, y: 40, color: "red", extrinsic: "Turret", intrinsic: "Wide"},
            {x: 50, y: 160, extrinsic: "Nothing", intrinsic: "Wide"}
        ]
        property var extrinsicsArray: [yawed]
        property var intrinsicsArray: [wide]
        property ListModel trackedGPS: ListModel {}
        property var falseColoringSettings: ({})
        property int currentBroadcastScene: 0
        property int currentBroadcastSceneType: 0
        property var broadcastItem: null
        function getSourceItem(type, index) { return broadcastItem }
    }
    QtObject {
        id: config
        property bool useBroadcastScreen: false
        property var sceneSettings: ({})
        property var sceneControls: ({})
    }

    Rectangle {
        width: topDown.width
        height: topDown.height
        color: "#303030"
    }
    TopDownView {
        id: topDown
        width: 400
        height: 600
        remoteSystemStore: remote
        mapStore: null
        reportStore: null
    }

    Rectangle {
        id: infrared
        implicitWidth: 32
        implicitHeight: 16
        width: 32
        height: 16
        color: Qt.rgba(0.3, 0, 0, 1)
        layer.enabled: true
    }
    FalseColorShader {
        id: shader
        x: 40
        src: infrared
    }
    FalseColoringControl {
        id: coloring
        x: 420
        width: 300
        height: 300
        remoteSystemStore: remote
        settings: ({id: "tavin::qel::controls::scene::false_coloring", camera: "IR 2"})
    }

    Item {
        id: broadcastHost
        x: 750
        width: 400
        height: 300
        visible: false
        BroadcastScreen {
            id: broadcast
            anchors.fill: parent
            remoteSystemStore: remote
            configStore: config
        }
    }

    TestCase {
        name: "SceneViews"
        when: windowShown

        function test_plan_turns_with_a_wide_pane_and_scales_to_fit() {
            topDown.width = 400
            topDown.height = 600
            compare(topDown.plan.rotation, 0)
            compare(topDown.plan.scale, Math.min(400 / 200, 600 / 300))
            topDown.width = 900
            topDown.height = 300
            compare(topDown.plan.rotation, 90)
            compare(topDown.plan.scale, Math.min(300 / 200, 900 / 300))
            topDown.width = 400
            topDown.height = 600
        }

        function test_markers_follow_the_named_extrinsics_and_intrinsics() {
            var markers = []
            for (var i = 0; i < topDown.plan.children.length; ++i)
                if (topDown.plan.children[i].fov !== undefined)
                    markers.push(topDown.plan.children[i])
            compare(markers.length, 2)
            fuzzyCompare(markers[0].heading, 90, 1e-9)
            fuzzyCompare(markers[0].fov, 60, 1e-9)
            verify(Qt.colorEqual(markers[0].color, "red"))
            compare(markers[0].viewScale, topDown.plan.scale)
            // No extrinsic of that name: no heading, so hidden.
            compare(markers[1].heading, null)
            verify(!markers[1].canvas.visible)
            verify(Qt.colorEqual(markers[1].color, topDown.Material.accent))
            waitForRendering(topDown)
            var image = grabImage(page)
            image.save(screenshotDir + "/top_down_view.png")
            // The vehicle's outline in the theme's foreground over the pane.
            var outline = 0
            for (var x = 100; x < 300; x += 2)
                if (image.red(x, 300) > 200)
                    ++outline
            verify(outline >= 2, outline)
        }

        // The menu edits the live settings the shader draws with, found
        // through the camera whose settings this one shares.
        function test_false_colour_menu_recolours_at_once() {
            shader.settings.irRange = [0.2, 0.4]
            shader.settings.blackHot = false
            remote.falseColoringSettings = {"IR Camera": shader.settings, "IR 2": "IR Camera"}
            verify(coloring.coloring === shader.settings)
            mouseClick(coloring, 100, 100, Qt.RightButton)
            tryVerify(function() { return coloring.menu.opened })
            var blackHot = findChild(coloring.menu.contentItem, "blackHot")
            verify(blackHot && blackHot.enabled)
            mouseClick(blackHot)
            verify(shader.settings.blackHot)
            waitForRendering(shader)
            var image = grabImage(shader)
            // Red 0.3 black-hot is 0.7, above the range: the top of the scale.
            fuzzyCompare(image.red(16, 8), 128, 24)
            fuzzyCompare(image.green(16, 8), 0, 8)
            coloring.menu.close()
        }

        function test_false_colour_menu_without_settings_edits_nothing_shared() {
            remote.falseColoringSettings = {}
            verify(coloring.coloring === coloring.local)
            compare(coloring.coloring.useFalseColoring, false)
        }

        function test_broadcast_screen_shows_the_broadcast_scene_and_says_it_is_used() {
            compare(config.useBroadcastScreen, false)
            broadcastHost.visible = true
            compare(config.useBroadcastScreen, true)
            remote.broadcastItem = infrared
            compare(broadcast.children[0].sourceItem, infrared)
            broadcastHost.visible = false
            compare(config.useBroadcastScreen, false)
        }
    }
}
