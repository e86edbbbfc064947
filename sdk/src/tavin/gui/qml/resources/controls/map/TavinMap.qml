// The map window: tracked GPS sources with a live trail, following one on
// request, and in playback the recorded travel path from the travel-path
// database as dots that move playback to their moment.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import QtLocation 5.12
import QtPositioning 5.12
import Tavin 1.0
import "qrc:/qf/actions"
import "qrc:/qf/stores"
import ".."

Item {
    id: view

    property var mapStore: MainStore.mapStore
    property var remoteSystemStore: MainStore.remoteSystemStore
    property var configStore: MainStore.configStore
    readonly property var trackedGPS: remoteSystemStore ? remoteSystemStore.trackedGPS : null
    readonly property bool playbackMode: configStore ? configStore.playbackMode : false

    readonly property alias map: map
    // The source followed, or -1.
    property int followIndex: -1
    // [left longitude, top latitude, right longitude, bottom latitude].
    property var area: []
    property var trail: []
    readonly property int trailLimit: 100
    readonly property bool travelPathEnabled: playbackMode && map.zoomLevel > 16
    readonly property alias travelPath: travelModel
    readonly property string travelPathQuery: [
        "SELECT distinct sourceid, stamp, x, y FROM qel_travelpath",
        "WHERE ST_Within(geom, ST_SetSRID(ST_MakeBox2D(ST_Point(", "?", ",", "?", "),",
        "ST_Point(", "?", ",", "?", ")), 4326))"].join(" ")
    readonly property string travelPathStatement: [
        "CREATE EXTENSION IF NOT EXISTS postgis;",
        "CREATE OR REPLACE VIEW qel_travelpath AS ",
        " WITH times AS (",
        "         SELECT tvs_basetype_coordinates_coordinate_time.tvs_basetype_coordinates_id,",
        "            tvs_basetype_coordinates_coordinate_time.stamp,",
        "            tvs_basetype_1._id AS tvs_basetype_id",
        "           FROM tvs_basetype_coordinates tvs_basetype_coordinates_1",
        "             JOIN tvs_basetype tvs_basetype_1 ON tvs_basetype_coordinates_1.tvs_basetype_id = tvs_basetype_1._id",
        "             JOIN tvs_basetype_coordinates_coordinate_time ON tvs_basetype_coordinates_1._id = tvs_basetype_coordinates_coordinate_time.tvs_basetype_coordinates_id",
        "        )",
        " SELECT DISTINCT st_setsrid(st_point(tvs_basetype_coordinates_coordinate_geographic.x, tvs_basetype_coordinates_coordinate_geographic.y), 4326) AS geom,",
        "    times.tvs_basetype_id AS id,",
        "    tvs_basetype_coordinates_coordinate_geographic.tvs_basetype_coordinates_id,",
        "    tvs_basetype_coordinates_coordinate_geographic.y,",
        "    tvs_basetype_coordinates_coordinate_geographic.x,",
        "    tvs_basetype_coordinates_coordinate_geographic.z,",
        "    tvs_basetype_coordinates_coordinate_geographic.roll,",
        "    tvs_basetype_coordinates_coordinate_geographic.pitch,",
        "    tvs_basetype_coordinates_coordinate_geographic.yaw,",
        "    tvs_basetype_coordinates_coordinate_geographic.heading,",
        "    tvs_basetype.sourceid,",
        "    times.stamp",
        "   FROM tvs_basetype_coordinates_coordinate_geographic",
        "     JOIN tvs_basetype_coordinates ON tvs_basetype_coordinates._id = tvs_basetype_coordinates_coordinate_geographic.tvs_basetype_coordinates_id",
        "     JOIN tvs_basetype ON tvs_basetype_coordinates.tvs_basetype_id = tvs_basetype._id",
        "     JOIN times ON tvs_basetype._id = times.tvs_basetype_id;"].join("\n")

    property var onPopupMenu: function(button, point) {
        contextMenu.popup(view, point.x, point.y)
    }

    function coordinateOf(position) {
        return QtPositioning.coordinate(position.y, position.x)
    }
    function sourceAt(index) {
        return trackedGPS && index >= 0 && index < trackedGPS.count ? trackedGPS.get(index) : null
    }

    // Following binds the centre to the source's position; a centre that
    // moves away from it came from the user and ends the following.
    function follow(index) {
        var source = sourceAt(index)
        if (!source || !source.position) {
            stopFollowing()
            return
        }
        followIndex = index
        if (map.zoomLevel < mapStore.trackingZoom)
            map.zoomLevel = mapStore.trackingZoom
        map.center = Qt.binding(function() {
            var s = view.sourceAt(view.followIndex)
            return s && s.position ? view.coordinateOf(s.position) : map.center
        })
    }
    function stopFollowing() {
        if (followIndex < 0)
            return
        followIndex = -1
        var here = QtPositioning.coordinate(map.center.latitude, map.center.longitude)
        map.center = here
    }
    function goTo(index) {
        var source = sourceAt(index)
        if (!source || !source.position)
            return
        if (map.zoomLevel < 15)
            map.zoomLevel = 15
        map.center = coordinateOf(source.position)
    }
    function goHome() {
        stopFollowing()
        map.zoomLevel = mapStore.initialZoom
        map.center = QtPositioning.coordinate(mapStore.homeLocation.latitude, mapStore.homeLocation.longitude)
    }

    function addTrailPoint(position) {
        if (!position)
            return
        var c = coordinateOf(position)
        for (var i = 0; i < trail.length; ++i)
            if (trail[i].latitude === c.latitude && trail[i].longitude === c.longitude)
                return
        var next = trail.slice()
        next.push(c)
        while (next.length > trailLimit)
            next.shift()
        trail = next
    }

    function storeArea() {
        var tl = map.toCoordinate(Qt.point(0, 0), false)
        var br = map.toCoordinate(Qt.point(map.width, map.height), false)
        if (!tl.isValid || !br.isValid)
            return
        area = [tl.longitude, tl.latitude, br.longitude, br.latitude]
    }

    // The four numbers are bound, never written into the text, and only
    // finite ones are queried.
    function runTravelPath() {
        if (!travelPathEnabled || travelModel.connectionName !== "travelpath" || area.length !== 4)
            return
        for (var i = 0; i < 4; ++i)
            if (typeof area[i] !== "number" || !isFinite(area[i]))
                return
        travelModel.bindValues = area
        travelModel.query = travelPathQuery
    }

    function openTravelPath(connection) {
        if (!connection)
            return
        if (!database.addDatabase(connection)) {
            console.error("Error connection to " + connection.connectionName)
            return
        }
        if (!database.exec("travelpath", travelPathStatement))
            console.error("Error creating qel_travelpath")
        travelModel.connectionName = "travelpath"
        runTravelPath()
    }

    onAreaChanged: runTravelPath()
    onTravelPathEnabledChanged: runTravelPath()

    Database {
        id: database
        onError: console.error(message)
    }
    SqlQueryModel {
        id: travelModel
        onError: console.error(message)
    }
    Connections {
        target: view.mapStore
        function onConnectionChanged() { view.openTravelPath(view.mapStore.connection) }
        function onActiveMapTypeChanged() {
            if (view.mapStore.activeMapType)
                map.activeMapType = view.mapStore.activeMapType
        }
    }
    Binding {
        target: view.mapStore
        property: "theme"
        value: view.Material.theme
    }

    Timer {
        id: areaTimer
        interval: 1000
        onTriggered: view.storeArea()
    }

    // The first source's positions make the trail.
    Instantiator {
        model: view.trackedGPS
        delegate: QtObject {
            readonly property var position: model.position
            onPositionChanged: if (index === 0 && !view.playbackMode) view.addTrailPoint(position)
        }
    }

    Map {
        id: map
        anchors.fill: parent
        plugin: view.mapStore.plugin
        zoomLevel: view.mapStore.initialZoom
        minimumZoomLevel: view.mapStore.minimumZoomLevel
        center: QtPositioning.coordinate(view.mapStore.homeLocation.latitude, view.mapStore.homeLocation.longitude)
        gesture.enabled: true
        gesture.acceptedGestures: MapGestureArea.PinchGesture | MapGestureArea.PanGesture
                                  | MapGestureArea.FlickGesture

        onCenterChanged: {
            areaTimer.restart()
            if (view.followIndex >= 0) {
                var s = view.sourceAt(view.followIndex)
                var target = s && s.position ? view.coordinateOf(s.position) : null
                if (!target || target.distanceTo(center) > 0.5)
                    view.stopFollowing()
            }
        }
        onZoomLevelChanged: areaTimer.restart()
        onSupportedMapTypesChanged: view.chooseMapTypes()
        onWidthChanged: areaTimer.restart()
        onHeightChanged: areaTimer.restart()

        MapPolyline {
            visible: !view.playbackMode
            line.width: 3
            line.color: view.Material.accent
            path: view.trail
        }

        MapItemView {
            model: view.travelPathEnabled ? travelModel : null
            delegate: MapQuickItem {
                id: dot
                readonly property date moment: new Date(Number(model.stamp) / 1000)
                coordinate: QtPositioning.coordinate(Number(model.y), Number(model.x))
                anchorPoint.x: 15
                anchorPoint.y: 15
                opacity: 0.5
                sourceItem: Item {
                    width: 30
                    height: 30
                    Rectangle {
                        anchors.centerIn: parent
                        width: dotArea.containsMouse ? 30 : 15
                        height: width
                        radius: width / 2
                        color: view.Material.accent
                        opacity: dotArea.containsMouse ? 1 : 0.5
                    }
                    MouseArea {
                        id: dotArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: AppActions.setPlaybackTime(dot.moment)
                        ToolTip.visible: containsMouse
                        ToolTip.delay: 500
                        ToolTip.text: dot.moment.toLocaleString(Qt.locale(), Locale.ShortFormat)
                    }
                }
            }
        }

        MapItemView {
            model: view.trackedGPS
            delegate: MapQuickItem {
                readonly property real markerSize: view.mapStore.trackedGpsStyle
                                                   && view.mapStore.trackedGpsStyle.size
                                                   ? view.mapStore.trackedGpsStyle.size : 40
                visible: !!model.position
                coordinate: model.position ? view.coordinateOf(model.position) : QtPositioning.coordinate()
                anchorPoint.x: sourceItem.width / 2
                anchorPoint.y: sourceItem.height / 2
                sourceItem: Item {
                    width: marker.width
                    height: marker.height
                    MapMarker {
                        id: marker
                        size: markerSize
                        heading: model.heading === undefined ? null : model.heading
                    }
                    MapSymbol {
                        anchors.centerIn: parent
                        size: markerSize
                        symbol: model.symbol ? model.symbol : "MapMarker"
                    }
                }
            }
        }
    }

    // One button per tracked source.
    Row {
        id: sourceButtons
        x: 9
        y: 9
        spacing: 9
        height: 80
        Repeater {
            model: view.trackedGPS
            delegate: SymbolicButton {
                id: sourceButton
                objectName: "source:" + index
                height: 80
                symbol: model.symbol ? model.symbol : "MapMarker"
                display: AbstractButton.TextUnderIcon
                text: model.name ? model.name : ""
                enabled: !!model.position
                highlighted: view.followIndex === index
                onClicked: sourceMenu.popup(sourceButton, 0, sourceButton.height)
                Menu {
                    id: sourceMenu
                    MenuItem {
                        text: "Go to position"
                        onTriggered: view.goTo(index)
                    }
                    MenuItem {
                        objectName: "track"
                        text: "Track"
                        checkable: true
                        checked: view.followIndex === index
                        onTriggered: view.followIndex === index ? view.stopFollowing() : view.follow(index)
                    }
                }
            }
        }
    }

    Menu {
        id: contextMenu
        MenuItem {
            text: "Home location"
            onTriggered: view.goHome()
        }
        MenuItem {
            text: "Offline"
            checkable: true
            checked: view.mapStore.offline
            onTriggered: view.mapStore.offline = checked
        }
        MenuSeparator {}
        MenuItem {
            text: "Zoom"
            enabled: false
        }
        Slider {
            from: map.minimumZoomLevel
            to: map.maximumZoomLevel
            stepSize: 1
            value: map.zoomLevel
            onMoved: map.zoomLevel = value
            ToolTip.visible: pressed || hovered
            ToolTip.text: Math.round(value).toString()
        }
    }

    function chooseMapTypes() {
        var types = []
        for (var i = 0; i < map.supportedMapTypes.length; ++i)
            types.push(map.supportedMapTypes[i])
        mapStore.setMapTypes(types)
        // Applied at once as well: the plug-in's first type is an online
        // one, whose tiles would be asked for before the store's delay ends.
        mapStore.setMapType()
        if (mapStore.activeMapType)
            map.activeMapType = mapStore.activeMapType
    }

    Component.onCompleted: {
        chooseMapTypes()
        // A picture source of the event reports, once that store is there.
        var reportStore = MainStore.reportStore
        if (reportStore && typeof reportStore.registerReportSource === "function")
            reportStore.registerReportSource("map", function(done) { return map.grabToImage(done) })
        openWhenShown()
    }

    // The travel-path database is opened when the map is first shown: a
    // program whose map stays hidden never asks for its password.
    property bool connectionAsked: false
    function openWhenShown() {
        if (!visible || connectionAsked)
            return
        connectionAsked = true
        mapStore.requestConnection()
    }
    onVisibleChanged: openWhenShown()
}
