// The operator's window. It joins the store tree and shows the theme that
// night mode asks for; the dock areas and their windows fill it.
import QtQuick 2.12
import QtQuick.Window 2.3
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import "qf/stores"

Window {
    id: window

    // Night mode holds until the configuration store says otherwise.
    readonly property var configStore: MainStore.configStore
    readonly property bool nightMode: !configStore || configStore.nightMode !== false

    width: 640
    height: 480
    visible: true
    title: qsTr("Qelvane")
    color: "#000"

    Material.theme: nightMode ? Material.Dark : Material.Light
    Material.accent: "#1bb7ea"
    Material.primary: Material.Blue

    FontLoader {
        source: "qrc:/assets/fonts/materialdesignicons-webfont.ttf"
    }

    // The video controller hands out its video items under this hidden
    // container; the views show them from here.
    Item {
        id: textureContainer
        visible: false
    }

    Component.onCompleted: {
        tavin.video.on_window_visible(true)
        tavin.video.rootItem = textureContainer
    }

    // No dock manager yet: layouts are chosen but not applied.
    Binding {
        target: window.configStore
        property: "dockManager"
        value: null
    }
}
