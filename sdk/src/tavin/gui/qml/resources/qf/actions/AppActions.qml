// Every user intent as a signal: calling one dispatches the action of its
// name with one message property per parameter. "startApp",
// "controlMessage" and "presentationMessage" come from the application
// object; quitting goes through Actions.quit.
pragma Singleton
import QuickFlux 1.1

ActionCreator {
    signal startApp()
    signal openRecordingLocation()
    signal openPipeline()
    signal configSetNightMode(bool enabled)
    // "Playblack": the name every listener uses.
    signal configSetPlayblackMode(bool playback)
    signal configSetLayout(var layoutNr)
    signal configSaveCurrentLayout()
    signal setPlaybackTime(date date)
    signal getPlaybackTime()
    signal play()
    signal pause()
    signal remoteSystemCommand(string command)
    signal presentationCommand(string command, var data)
    signal startStopRecording()
    signal addLoopbackConnection(var entry)
    signal removeLoopbackConnection(int index)
    signal updateLoopbackConnection(int index, var entry)
    signal ptzCommand(var command, string sink)
    signal browserSetCurrentUrl(string url)
    signal browserSetSearchEngine(string searchEngine)
    signal openVideoSourceWindow(int videoSourceIndex)
    signal closeVideoSourceWindow(int windowIndex)
    signal openWindowSwitcher()
    signal takeScreenshot()
    signal notification(var item)
    signal log(string severity, string message)
    signal nextScene()
    signal previousScene()
    signal setCurrentScene(int index)
    signal createEvent(var event)
    signal printReport()
    signal sendReport()
    signal archiveReport()
    signal setFov(var view, real fov)
    signal setHeading(var view, real heading)
    signal selectCamera(string name)
    signal snapshotCreate(var source)
    signal reportCommand(string command, var args)
    signal reportCreateNewContact(string name, string email)
    signal bindSources()
}
