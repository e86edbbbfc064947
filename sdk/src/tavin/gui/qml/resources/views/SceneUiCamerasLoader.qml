// Gives every camera of the projection setup its picture: a video item of
// the GStreamer path when its QML module is there, else one of the video
// controller; infrared cameras through the false-colour shader; cameras
// without a stream an overlay of the program's resources or a placeholder.
// It lives in the hidden textures container and makes its items there.
import QtQuick 2.12
import QuickFlux 1.1
import "qrc:/qf/stores"
import "qrc:/qf/actions"

Item {
    id: loader

    signal finishedLoadingCameras()

    property var remoteSystemStore: MainStore.remoteSystemStore
    property var configStore: MainStore.configStore
    // The GStreamer video item's component; in the error state without the
    // plug-in's QML module.
    property Component component: null
    readonly property bool gstReady: !!component && component.status === Component.Ready

    // What the last binding made: {item, shader, owned}.
    property var bound: []
    property var localSettings: ({})
    property var pending: []
    property int total: 0
    // The start-up delay of this binding, and when its last round ran
    // (Date.now()).
    property int delay: 3000
    property double lastRound: 0

    readonly property var cameras: remoteSystemStore && remoteSystemStore.camerasArray
                                   ? Array.prototype.slice.call(remoteSystemStore.camerasArray) : []
    readonly property var cameraSettings: configStore && configStore.cameraSettings ? configStore.cameraSettings : ({})

    function video() {
        return typeof tavin !== "undefined" && tavin ? tavin.video : null
    }

    function bind() {
        var store = remoteSystemStore
        timer.stop()
        for (var i = 0; i < bound.length; ++i) {
            if (bound[i].shader)
                bound[i].shader.destroy()
            // Items of the video controller are its own. The plug-in's item
            // must leave its window before it goes: its destructor would
            // take the window's change in a half-destroyed object.
            if (bound[i].owned) {
                bound[i].item.parent = null
                bound[i].item.destroy()
            }
        }
        bound = []
        localSettings = {}
        var list = store && store.camerasArray ? Array.prototype.slice.call(store.camerasArray) : []
        pending = list.filter(function(camera) { return !!camera && !!camera.sourceQuery })
        total = pending.length
        if (store)
            store.initializingCameras = {total: total, todo: total, progress: total > 0 ? 0 : 1}
        delay = store ? store.sceneCameraStartupDelay : 3000
        lastRound = Date.now()
        timer.interval = delay
        timer.start()
    }

    function step() {
        // A round comes a whole delay after the last one by the clock: a
        // Quick timer follows the animation clock, which may run ahead of
        // it, and a repeating one catches up on a tick that came late.
        var early = delay - (Date.now() - lastRound)
        if (early > 0) {
            timer.interval = early
            timer.restart()
            return
        }
        lastRound = Date.now()
        timer.interval = delay
        if (!gstReady)
            timer.restart()
        var store = remoteSystemStore
        var left = pending.length
        if (store)
            store.initializingCameras = {total: total, todo: left, progress: total > 0 ? (total - left) / total : 1}
        if (left === 0) {
            if (Object.keys(localSettings).length > 0 && store)
                store.falseColoringSettings = Object.assign({}, localSettings)
            timer.stop()
            finishedLoadingCameras()
            return
        }
        var camera = pending.pop()
        var query = camera.sourceQuery
        var item = null
        var owned = false
        if (gstReady) {
            item = component.createObject(loader.parent, {
                x: pending.length, y: pending.length, query: query,
                useNewDecoder: store ? store.useOneDecoderPerCamera : true
            })
            if (item) {
                owned = true
                item.itemInitializedChanged.connect(function() {
                    console.log("VideoItem initialized: " + query)
                    timer.restart()
                })
            }
        }
        if (!item) {
            var controller = video()
            item = controller ? controller.getSource(query) : null
            // The scene samples its cameras' sources as textures: the
            // controller's video item gives one through its layer.
            if (item)
                item.layer.enabled = true
            // Nothing will wake a one-shot timer for the next camera.
            if (gstReady)
                timer.restart()
        }
        if (!item)
            return
        var entry = {item: item, shader: null, owned: owned}
        var name = camera.metadata ? camera.metadata.name : undefined
        if (store && store.falseColoringCameras && store.falseColoringCameras.indexOf(name) >= 0) {
            entry.shader = makeShader(item, name)
            camera.source = entry.shader
        } else {
            camera.source = item
        }
        bound.push(entry)
    }

    function makeShader(item, name) {
        var shader = shaderComponent.createObject(loader.parent, {src: item})
        var stored = remoteSystemStore.falseColoringSettings
        var value = stored ? stored[name] : undefined
        if (typeof value === "string") {
            var shared = localSettings[value]
            if (shared && typeof shared === "object")
                shader.settings = shared
            else
                localSettings[value] = shader.settings
            localSettings[name] = value
        } else if (value && typeof value === "object") {
            var own = localSettings[name]
            if (own && typeof own === "object" && typeof own.copy === "function")
                shader.settings = own
            shader.settings.copy(value)
            shader.settings.changed.connect(function() {
                remoteSystemStore.falseColoringSettings = Object.assign({}, localSettings)
            })
            localSettings[name] = shader.settings
        }
        return shader
    }

    // An overlay comes from the settings file: only the program's own
    // resources are loaded.
    function overlayUrl(source, name) {
        if (!source)
            return ""
        var text = String(source)
        if (text.indexOf("qrc:/") === 0)
            return text
        if (text.charAt(0) === "/" && text.charAt(1) !== "/")
            return "qrc:" + text
        console.warn("Camera overlay of " + name + " refused, not a resource of the program: " + text)
        return ""
    }

    Timer {
        id: timer
        // With GStreamer the item made in a round starts the next one.
        repeat: !loader.gstReady
        onTriggered: loader.step()
    }

    Component {
        id: shaderComponent
        FalseColorShader {}
    }

    // Cameras without a picture of their own show this.
    Item {
        id: placeholder
        width: 1024
        height: 512
        layer.enabled: true
        layer.format: ShaderEffectSource.RGBA
        layer.smooth: true
        Text {
            anchors.centerIn: parent
            text: "..."
            font.pointSize: 9
            color: "white"
        }
    }
    readonly property alias placeholder: placeholder

    Repeater {
        id: overlays
        model: loader.cameras
        delegate: Loader {
            id: overlay
            readonly property var camera: modelData
            readonly property string cameraName: camera && camera.metadata && camera.metadata.name !== undefined
                                                 ? String(camera.metadata.name) : ""
            readonly property var entry: cameraName && loader.cameraSettings.hasOwnProperty(cameraName)
                                         ? loader.cameraSettings[cameraName] : null
            active: !!entry
            Component.onCompleted: {
                if (!entry)
                    return
                var url = loader.overlayUrl(entry.source, cameraName)
                if (url)
                    setSource(url, {settings: entry, modelData: camera})
                else if (!camera.source)
                    camera.source = placeholder
            }
            onLoaded: camera.source = item
            onStatusChanged: if (status === Loader.Error && !camera.source) camera.source = placeholder
        }
    }

    Store {
        bindSource: AppDispatcher
        Filter {
            type: ActionTypes.bindSources
            onDispatched: loader.bind()
        }
    }

    Component.onCompleted: {
        var made = Qt.createComponent("GstGLVideoItem.qml")
        if (made.status === Component.Error)
            console.log("Error loading GstGLVideoItem: " + made.errorString())
        component = made
    }
}
