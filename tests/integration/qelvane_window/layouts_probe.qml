// The program's own window, and beside it a probe that applies the second
// saved layout, undocks the status window, saves the layout and pins the
// status window for quick access, as the operator's actions do; one
// "PROBE" line per step.
import QtQuick 2.12
import "qrc:/qf/actions"
import "qrc:/qf/stores"
import "qrc:/controls/dock"

Item {
    id: probe

    function report(step, value) { console.info("PROBE " + step + " " + JSON.stringify(value)) }

    function windowWithId(id) {
        for (var i = 0; i < DockManager.windows.count; ++i)
            if (DockManager.windows.get(i).obj.windowId === id)
                return DockManager.windows.get(i).obj
        return null
    }

    Loader {
        source: "qrc:/main.qml"
        onLoaded: steps.start()
    }

    Timer {
        id: steps
        interval: 300
        onTriggered: {
            AppActions.configSetLayout(1)
            probe.report("applied", DockManager.getLayout().screens[0])
            var status = probe.windowWithId("tavin::qel::status")
            status.undock()
            AppActions.configSaveCurrentLayout()
            status.toggleQuickAccess()
            probe.report("saved", MainStore.configStore.layouts[1].screens[0])
            // Both files are written two seconds after the last change.
            quit.start()
        }
    }
    Timer {
        id: quit
        interval: 3500
        onTriggered: Qt.quit()
    }
}
