// Any item, a scene or a stream, scaled to fit its parent with its aspect
// ratio kept, and the scene's control laid over it.
import QtQuick 2.12
import "qrc:/qf/stores"

ShaderEffectSource {
    id: view

    property var configStore: MainStore.configStore
    // The loaded control's menu, or null.
    property var onPopupMenu: null

    readonly property real aspect: sourceItem && sourceItem.width > 0 && sourceItem.height > 0
                                   ? sourceItem.height / sourceItem.width : 0

    function fit(dimension, other, a) {
        return isFinite(a) && a > 0 ? Math.min(other * a, dimension) : dimension
    }

    recursive: true
    width: parent ? fit(parent.width, parent.height, 1 / aspect) : 0
    height: parent ? fit(parent.height, parent.width, aspect) : 0

    readonly property var control: {
        var name = sourceItem && sourceItem.metadata ? sourceItem.metadata.name : undefined
        var scenes = configStore && configStore.sceneSettings ? configStore.sceneSettings : null
        var settings = scenes && name !== undefined ? scenes[name] : null
        return settings && settings.control ? settings.control : null
    }
    readonly property string controlSource: {
        var table = configStore && configStore.sceneControls ? configStore.sceneControls : null
        var entry = control && table ? table[control.id] : null
        return entry && entry.source ? "qrc:" + entry.source : ""
    }

    Loader {
        id: controlLoader
        anchors.fill: parent
        function load() {
            view.onPopupMenu = null
            if (view.controlSource)
                setSource(view.controlSource, {settings: view.control, videoSource: view})
            else
                source = ""
        }
        onLoaded: view.onPopupMenu = item.onPopupMenu !== undefined ? item.onPopupMenu : null
    }
    onControlSourceChanged: controlLoader.load()
    onControlChanged: controlLoader.load()
    Component.onCompleted: controlLoader.load()
}
