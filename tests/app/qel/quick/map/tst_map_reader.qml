import QtQuick 2.12
import QtPositioning 5.12
import QtTest 1.2
import Tavin 1.0
import "qrc:/qf/stores"
import "qrc:/controls/map"

// A login that may only read the tables can make neither the extension nor
// the view: the layer's query fails with its error and shows nothing.
Item {
    id: window
    width: 1280
    height: 800

    readonly property var mapStore: MainStore.mapStore

    Component {
        id: mapComponent
        TavinMap { anchors.fill: parent }
    }
    CredentialStore { id: keyring }
    SignalSpy { id: keyringWritten; target: keyring; signalName: "written" }
    SignalSpy { id: queryFailed; signalName: "error" }
    SignalSpy { id: areaStored; signalName: "areaChanged" }

    TestCase {
        name: "TavinMapReader"
        when: windowShown

        function test_read_only_login_gets_errors_and_no_dots() {
            if (Fixture.pgFailure !== "")
                skip("PostgreSQL cannot run here: " + Fixture.pgFailure)
            mapStore.offlineHost = Fixture.tileServer
            mapStore.database = {connectionName: "travelpath", type: "QPSQL", hostname: "127.0.0.1",
                                 database: "db2", user: "reader"}
            keyring.write_password("database/travelpath", "reader-pw")
            keyringWritten.wait(10000)
            MainStore.configStore.playbackMode = true
            var view = createTemporaryObject(mapComponent, window)
            queryFailed.target = view.travelPath
            areaStored.target = view
            tryCompare(view.travelPath, "connectionName", "travelpath", 10000)
            view.map.zoomLevel = 17
            view.map.center = QtPositioning.coordinate(50.0005, 10.00125)
            areaStored.wait(5000)
            tryVerify(function() { return queryFailed.count > 0 }, 5000)
            verify(String(queryFailed.signalArguments[0][0]).indexOf("qel_travelpath") >= 0,
                   queryFailed.signalArguments[0][0])
            compare(view.travelPath.count, 0)
            MainStore.configStore.playbackMode = false
        }
    }
}
