// The playback part of the main menu: the timeline of the playback store.
import QtQuick 2.12
import "qrc:/qf/stores"
import "qrc:/controls/common"

Item {
    id: view

    property var configStore: MainStore.configStore

    ClipSelector {
        anchors.fill: parent
        anchors.margins: 6
        model: view.configStore ? view.configStore.playbackStore : null
    }
}
