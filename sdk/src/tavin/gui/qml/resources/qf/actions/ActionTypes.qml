// The names of the actions that stores filter on; each string takes its
// own name as its value.
pragma Singleton
import QuickFlux 1.1

KeyTable {
    property string startApp
    property string quitApp
    property string controlMessage
    property string presentationMessage
    property string openRecordingLocation
    property string openPipeline
    property string configSetNightMode
    property string configSetPlayblackMode
    property string configSetLayout
    property string configSaveCurrentLayout
    property string setPlaybackTime
    property string play
    property string pause
    property string remoteSystemCommand
    property string presentationCommand
    property string startStopRecording
    property string addLoopbackConnection
    property string removeLoopbackConnection
    property string updateLoopbackConnection
    property string ptzCommand
    property string browserSetCurrentUrl
    property string browserSetSearchEngine
    property string openVideoSourceWindow
    property string closeVideoSourceWindow
    property string openWindowSwitcher
    property string takeScreenshot
    property string notification
    property string log
    property string nextScene
    property string previousScene
    property string setCurrentScene
    property string createEvent
    property string printReport
    property string sendReport
    property string archiveReport
    property string bindSources
}
