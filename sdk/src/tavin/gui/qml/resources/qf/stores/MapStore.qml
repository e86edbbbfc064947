// The map settings ("map_settings.json") and the choice of map type. The
// travel-path database's password is kept in the credential store, never
// in the file: a password found there (an older file, or one edited by
// hand) is moved into the store and the file rewritten without it.
import QtQuick 2.12
import QtLocation 5.12
import QtQuick.Controls.Material 2.2
import QuickFlux 1.1
import Tavin 1.0
import "qrc:/Utility.js" as Utility

Store {
    id: store

    property var trackedGpsStyle: ({size: 40})
    property int trackingZoom: 19
    property int topDownGpsIndex: 0
    property int topDownZoom: 19
    property bool topDownShowMap: true
    property bool offline: true
    property string mapType: "auto"
    property int minimumZoomLevel: 7
    // A fixed point in open sea, so no place is implied.
    property var homeLocation: ({latitude: 0.0, longitude: 0.0})
    property int initialZoom: 7
    property string offlineHost: "http://localhost:5080/"
    // Set by the map view from its window.
    property int theme: Material.Light
    property var dayMapType: null
    property var nightMapType: null
    property var offlineMapType: null
    property var activeMapType: null
    // No password here: it comes from the credential store (see connection).
    property var database: ({connectionName: "travelpath", type: "QPSQL", hostname: "127.0.0.1",
                             database: "db1", user: "postgres"})
    readonly property ListModel mapTypes: ListModel {
        ListElement { name: "Auto"; value: "auto" }
        ListElement { name: "Day"; value: "day" }
        ListElement { name: "Night"; value: "night" }
    }
    // A map takes its plug-in once: a view made after `offlineHost`
    // changed gets a plug-in made for the new host.
    property Plugin plugin: makePlugin()
    onOfflineHostChanged: plugin = makePlugin()

    // `database` with its password, for Database.addDatabase; null until a
    // view asks for it (requestConnection) and the password has been read.
    property var connection: null
    property bool connectionRequested: false
    readonly property string credentialKey: database && database.connectionName
                                            ? "database/" + database.connectionName : "database"

    signal mapTypeApplied()

    function withoutPassword(description) {
        var copy = {}
        for (var key in description)
            if (key !== "password")
                copy[key] = description[key]
        return copy
    }

    function makePlugin() {
        return pluginComponent.createObject(store, {host: offlineHost})
    }

    Component {
        id: pluginComponent
        Plugin {
            property string host
            name: "osm"
            PluginParameter { name: "osm.mapping.custom.host"; value: host }
            PluginParameter { name: "osm.mapping.custom.mapcopyright"; value: "Offline" }
            // No provider lookups on the network.
            PluginParameter { name: "osm.mapping.providersrepository.disabled"; value: true }
        }
    }

    function requestConnection() {
        connectionRequested = true
        credentials.read_password(credentialKey)
    }

    // A truthy night type, else the day type, and so on.
    function firstOf(a, b) { return a ? a : b }

    function setMapTypes(supportedMapTypes) {
        dayMapType = null
        nightMapType = null
        offlineMapType = supportedMapTypes.length > 0 ? supportedMapTypes[supportedMapTypes.length - 1] : null
        for (var i = 0; i < supportedMapTypes.length; ++i) {
            var type = supportedMapTypes[i]
            if (type.night && !nightMapType)
                nightMapType = type
            else if (!dayMapType)
                dayMapType = type
        }
        applyTimer.restart()
    }

    function setMapType() {
        var chosen
        if (offline)
            chosen = firstOf(offlineMapType, firstOf(nightMapType, dayMapType))
        else if (mapType === "day")
            chosen = firstOf(dayMapType, nightMapType)
        else if (mapType === "night")
            chosen = firstOf(nightMapType, dayMapType)
        else
            chosen = theme === Material.Dark ? firstOf(nightMapType, dayMapType) : firstOf(dayMapType, nightMapType)
        activeMapType = chosen ? chosen : null
        mapTypeApplied()
    }

    onThemeChanged: setMapType()
    onMapTypeChanged: setMapType()
    onOfflineChanged: setMapType()
    onDatabaseChanged: if (connectionRequested) requestConnection()

    Timer {
        id: applyTimer
        interval: 100
        onTriggered: store.setMapType()
    }

    CredentialStore {
        id: credentials
        onRead: {
            if (key !== store.credentialKey)
                return
            var description = store.withoutPassword(store.database)
            if (found)
                description.password = password
            store.connection = description
        }
        onWritten: {
            // Only once the password is safe is the file rewritten without
            // it; with nowhere safe to keep it, the operator's file stays.
            if (secure && key === store.credentialKey)
                persister.save()
        }
    }

    readonly property Settings persister: Settings {
        id: persister
        fileUrl: typeof tavinApplicationDataRoot !== "undefined"
                 ? Utility.settingsFileUrl(tavinApplicationDataRoot, "map_settings.json") : ""
        settings: ({
            trackedGpsStyle: store.trackedGpsStyle,
            trackingZoom: store.trackingZoom,
            topDownGpsIndex: store.topDownGpsIndex,
            topDownZoom: store.topDownZoom,
            topDownShowMap: store.topDownShowMap,
            database: store.withoutPassword(store.database),
            mapType: store.mapType,
            minimumZoomLevel: store.minimumZoomLevel,
            homeLocation: store.homeLocation,
            initialZoom: store.initialZoom,
            offline: store.offline
        })
        onLoaded: {
            if (key === "database") {
                if (!value || typeof value !== "object")
                    return
                var found = value.password
                store.database = store.withoutPassword(value)
                if (found !== undefined && found !== null && String(found) !== "")
                    credentials.write_password(store.credentialKey, String(found))
            } else if (key in store) {
                store[key] = value
            }
        }
    }
}
