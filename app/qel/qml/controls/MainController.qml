// The user interface's clocks: the shown time every 500 ms, and in
// playback the presentation layer's state and time every 5 s. It also runs
// one virtual camera per camera controller of the remote system store,
// turning the setup's camera as the controller's stream commands.
import QtQuick 2.12
import QtQml.Models 2.12
import "qrc:/qf/actions"
import "qrc:/controls"
import "qrc:/Utility.js" as Utility

QtObject {
    id: controller

    property var stores: null
    readonly property var configStore: stores ? stores.configStore : null
    readonly property var remoteSystemStore: stores ? stores.remoteSystemStore : null
    readonly property var playbackStore: configStore ? configStore.playbackStore : null

    readonly property Timer clock: Timer {
        interval: 500
        repeat: true
        running: true
        onTriggered: {
            var playback = controller.playbackStore
            if (playback)
                playback.updateTime()
            if (controller.configStore)
                controller.configStore.currentTime = controller.configStore.playbackMode && playback
                        ? playback.currentPlaybackTime : new Date()
        }
    }

    readonly property Timer stateAndTime: Timer {
        interval: 5000
        repeat: true
        running: !!controller.playbackStore && !!controller.playbackStore.enabled
        onTriggered: AppActions.presentationCommand("Get_state_and_time", {})
    }

    readonly property Instantiator virtualCameras: Instantiator {
        asynchronous: true
        model: controller.remoteSystemStore ? controller.remoteSystemStore.cameraControllerSources : []
        delegate: VirtualCameraPtzCommandControl {
            target: modelData.source
            intrinsic: Utility.findByName(controller.remoteSystemStore.intrinsicsArray, modelData.intrinsic)
            extrinsic: Utility.findByName(controller.remoteSystemStore.extrinsicsArray, modelData.extrinsic)
        }
    }
}
