import QtQuick 2.12
import QtQuick.Controls.Material 2.2
import QtTest 1.2
import Tavin 1.0
import "qrc:/qf/stores"

Item {
    id: root

    Component {
        id: storeComponent
        MapStore {}
    }
    CredentialStore {
        id: keyring
    }
    SignalSpy {
        id: keyringRead
        target: keyring
        signalName: "read"
    }

    TestCase {
        name: "MapStore"

        readonly property string settingsPath: tavinApplicationDataRoot + "/map_settings.json"
        readonly property var types: [{name: "Street", night: false}, {name: "Satellite", night: false},
                                      {name: "Night Transit", night: true}, {name: "Custom", night: false}]

        function cleanup() {
            Fixture.writeFile(settingsPath, "")
        }

        function test_map_type_table_data() {
            return [
                {tag: "offline wins over day", offline: true, mapType: "day", dark: false, expected: "Custom"},
                {tag: "offline wins over night", offline: true, mapType: "night", dark: true, expected: "Custom"},
                {tag: "day", offline: false, mapType: "day", dark: true, expected: "Street"},
                {tag: "night", offline: false, mapType: "night", dark: false, expected: "Night Transit"},
                {tag: "auto in a light window", offline: false, mapType: "auto", dark: false, expected: "Street"},
                {tag: "auto in a dark window", offline: false, mapType: "auto", dark: true, expected: "Night Transit"},
                {tag: "unknown value as auto", offline: false, mapType: "sepia", dark: true,
                 expected: "Night Transit"}
            ]
        }
        function test_map_type_table(data) {
            var store = createTemporaryObject(storeComponent, root)
            store.setMapTypes(types)
            compare(store.offlineMapType.name, "Custom")
            compare(store.dayMapType.name, "Street")
            compare(store.nightMapType.name, "Night Transit")
            store.offline = data.offline
            store.mapType = data.mapType
            store.theme = data.dark ? Material.Dark : Material.Light
            compare(store.activeMapType.name, data.expected)
        }

        // Night mode switches the "auto" map at once; without a night type
        // the day type stays.
        function test_auto_follows_night_mode() {
            var store = createTemporaryObject(storeComponent, root, {offline: false})
            store.setMapTypes(types)
            tryCompare(store, "activeMapType", types[0], 1000)
            store.theme = Material.Dark
            compare(store.activeMapType.name, "Night Transit")
            store.setMapTypes([types[0], types[3]])
            tryVerify(function() { return store.activeMapType === types[0] }, 1000)
            compare(store.nightMapType, null)
        }

        function test_file_without_database_keeps_the_default() {
            Fixture.writeFile(settingsPath, JSON.stringify({trackingZoom: 12, offline: false}))
            var store = createTemporaryObject(storeComponent, root)
            compare(store.trackingZoom, 12)
            compare(store.offline, false)
            compare(store.database, {connectionName: "travelpath", type: "QPSQL", hostname: "127.0.0.1",
                                     database: "db1", user: "postgres"})
        }

        // An older file's password moves to the keyring; the file is
        // rewritten without it; the connection gets it from the keyring.
        function test_password_moves_from_file_to_keyring() {
            Fixture.writeFile(settingsPath, JSON.stringify({
                trackingZoom: 18,
                database: {connectionName: "legacy", type: "QPSQL", hostname: "127.0.0.1", database: "db1",
                           user: "operator", password: "from-old-file"}}, null, 2))
            var store = createTemporaryObject(storeComponent, root)
            compare(store.database.password, undefined)
            compare(store.database.user, "operator")
            tryVerify(function() { return Fixture.readFile(settingsPath).indexOf("from-old-file") < 0 }, 10000,
                      "the file is rewritten without the password")
            var written = JSON.parse(Fixture.readFile(settingsPath))
            compare(written.database, {connectionName: "legacy", type: "QPSQL", hostname: "127.0.0.1",
                                       database: "db1", user: "operator"})
            compare(written.trackingZoom, 18)
            // Another program finds it in the secret service.
            compare(Fixture.run("secret-tool lookup user database/legacy server Qelvane"), "from-old-file")

            // A fresh store (the next start) has it only through the keyring.
            var next = createTemporaryObject(storeComponent, root)
            next.requestConnection()
            tryVerify(function() { return next.connection !== null }, 10000)
            compare(next.connection.password, "from-old-file")
            compare(next.connection.user, "operator")

            // Later writes of the file never carry it.
            next.trackingZoom = 5
            tryVerify(function() { return JSON.parse(Fixture.readFile(settingsPath)).trackingZoom === 5 }, 5000)
            verify(Fixture.readFile(settingsPath).indexOf("password") < 0)
        }
    }
}
