// The "Top-down view" window: the vehicle's plan with a field-of-view
// marker per steerable camera, optionally over a map turned to the
// vehicle's heading.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtGraphicalEffects 1.12
import QtLocation 5.12
import QtPositioning 5.12
import "qrc:/qf/stores"
import "qrc:/controls"

Item {
    id: pane

    property var remoteSystemStore: MainStore.remoteSystemStore
    property var reportStore: MainStore.reportStore !== undefined ? MainStore.reportStore : null
    // The map's store: plug-in, map type, `topDownShowMap`, `topDownZoom`,
    // `topDownGpsIndex`.
    property var mapStore: MainStore.mapStore !== undefined ? MainStore.mapStore : null
    // The map drawn under the plan; it is given `center`, `bearing`,
    // `zoomLevel` and `minimumZoomLevel` and is read for its zoom range.
    // By default the map store's: its plug-in (the local tile server) and
    // the map type the store chose.
    property Component mapUnderlay: storeMap

    readonly property alias plan: plan
    readonly property alias map: mapLoader
    readonly property alias menu: menu
    readonly property bool rotated: width > height
    readonly property real planScale: rotated
                                      ? Math.min(height / (plan.width + 100), width / (plan.height + 100))
                                      : Math.min(width / (plan.width + 100), height / (plan.height + 100))

    readonly property var trackedGps: {
        var store = remoteSystemStore
        var index = mapStore && mapStore.topDownGpsIndex !== undefined ? mapStore.topDownGpsIndex : 0
        return store && store.trackedGPS && index >= 0 && index < store.trackedGPS.count
               ? store.trackedGPS.get(index) : null
    }
    readonly property bool showMap: !!mapStore && !!mapStore.topDownShowMap && !!mapUnderlay
                                    && !!trackedGps && !!trackedGps.position
    readonly property real bearing: (trackedGps && typeof trackedGps.heading === "number" ? trackedGps.heading : 0)
                                    - (rotated ? 90 : 0)

    property var onPopupMenu: function(button, point) {
        menu.popup(pane, point.x, point.y)
    }

    function byName(list, name) {
        if (!list || !name)
            return null
        for (var i = 0; i < list.length; ++i) {
            var item = list[i]
            if (item && item.metadata && item.metadata.name === name)
                return item
        }
        return null
    }

    // The type of the store's choice among the map's own, by name; the
    // plug-in's last (the local tile server's) until the store chose one.
    function pickMapType(map) {
        var types = map.supportedMapTypes
        if (!types || types.length === 0)
            return
        var wanted = mapStore && mapStore.activeMapType ? mapStore.activeMapType.name : ""
        var chosen = types[types.length - 1]
        for (var i = 0; i < types.length; ++i)
            if (types[i].name === wanted)
                chosen = types[i]
        map.activeMapType = chosen
    }

    function grab(callback) {
        return pane.grabToImage(callback)
    }

    Component {
        id: storeMap
        Map {
            id: underlay
            plugin: pane.mapStore.plugin
            gesture.acceptedGestures: MapGestureArea.PinchGesture
            // Chosen before the first tiles are asked for: the plug-in's
            // first type is an online one.
            Component.onCompleted: pane.pickMapType(underlay)
            onSupportedMapTypesChanged: pane.pickMapType(underlay)
            Connections {
                target: pane.mapStore
                function onActiveMapTypeChanged() { pane.pickMapType(underlay) }
            }
        }
    }

    Loader {
        id: mapLoader
        width: Math.max(pane.width, pane.height)
        height: width
        anchors.centerIn: parent
        active: pane.showMap
        sourceComponent: pane.mapUnderlay
        onLoaded: {
            item.anchors.fill = mapLoader
            // Read before the minimum raises the zoom, which is written back.
            var zoom = pane.mapStore ? pane.mapStore.topDownZoom : 0
            if ("minimumZoomLevel" in item)
                item.minimumZoomLevel = 12
            if ("zoomLevel" in item && zoom > 0)
                item.zoomLevel = zoom
            if ("center" in item)
                item.center = Qt.binding(function() {
                    var p = pane.trackedGps ? pane.trackedGps.position : null
                    return p ? QtPositioning.coordinate(p.y, p.x, p.z) : item.center
                })
            if ("bearing" in item)
                item.bearing = Qt.binding(function() { return pane.bearing })
        }
        Connections {
            target: mapLoader.item
            ignoreUnknownSignals: true
            function onZoomLevelChanged() {
                if (pane.mapStore)
                    pane.mapStore.topDownZoom = mapLoader.item.zoomLevel
            }
        }
    }

    Item {
        id: plan
        width: 100
        height: 200
        anchors.centerIn: parent
        rotation: pane.rotated ? 90 : 0
        scale: pane.planScale

        Image {
            id: vehicle
            anchors.fill: parent
            source: "qrc:/assets/images/kpr.svg"
            sourceSize: Qt.size(plan.width * pane.planScale, plan.height * pane.planScale)
            smooth: true
            visible: false
        }
        ColorOverlay {
            anchors.fill: vehicle
            source: vehicle
            color: pane.Material.foreground
        }

        Repeater {
            model: pane.remoteSystemStore && pane.remoteSystemStore.cameraControllerSources
                   ? pane.remoteSystemStore.cameraControllerSources : []
            delegate: FovMarker {
                readonly property var extrinsic: pane.byName(pane.remoteSystemStore.extrinsicsArray, modelData.extrinsic)
                readonly property var intrinsic: pane.byName(pane.remoteSystemStore.intrinsicsArray, modelData.intrinsic)
                x: modelData.x !== undefined ? modelData.x : 0
                y: modelData.y !== undefined ? modelData.y : 0
                color: modelData.color ? modelData.color : pane.Material.accent
                heading: extrinsic && extrinsic.orientation ? extrinsic.orientation.yaw * 180 / Math.PI : null
                fov: intrinsic && intrinsic.fov ? intrinsic.fov.value * 180 / Math.PI : 0
                viewScale: pane.planScale
            }
        }
    }

    RoundButton {
        id: north
        visible: pane.showMap
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        text: "N"
        rotation: -pane.bearing
        Material.background: "red"
        ToolTip.visible: hovered
        ToolTip.text: qsTr("North")
    }

    Menu {
        id: menu
        MenuItem {
            text: qsTr("Show Map")
            checkable: true
            enabled: !!pane.mapStore
            checked: !!pane.mapStore && !!pane.mapStore.topDownShowMap
            onTriggered: pane.mapStore.topDownShowMap = checked
        }
        MenuItem {
            text: qsTr("Zoom")
            enabled: pane.showMap && !!mapLoader.item
            contentItem: Slider {
                id: zoomSlider
                enabled: pane.showMap && !!mapLoader.item
                from: mapLoader.item && mapLoader.item.minimumZoomLevel !== undefined ? mapLoader.item.minimumZoomLevel : 0
                to: mapLoader.item && mapLoader.item.maximumZoomLevel !== undefined ? mapLoader.item.maximumZoomLevel : 20
                stepSize: 1
                value: mapLoader.item && mapLoader.item.zoomLevel !== undefined ? mapLoader.item.zoomLevel : from
                onMoved: if (mapLoader.item) mapLoader.item.zoomLevel = value
                ToolTip {
                    parent: zoomSlider.handle
                    visible: zoomSlider.pressed
                    text: zoomSlider.value.toFixed(0)
                }
            }
        }
    }

    Component.onCompleted: {
        if (reportStore && typeof reportStore.registerReportSource === "function")
            reportStore.registerReportSource("top-down", grab)
    }
}
