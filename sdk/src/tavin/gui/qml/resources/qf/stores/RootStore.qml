// Declares the child stores and the registry of the settings the operator
// may edit. Each child store joins here, with its registry entries, as it
// is built.
import QtQuick 2.12
import QuickFlux 1.1
import Tavin 1.0

Store {
    id: root

    property alias configStore: configuration
    property alias remoteSystemStore: remoteSystem
    property alias reportStore: report
    property alias mapStore: map
    property alias browserStore: browser

    readonly property SettingsRegistry settings: SettingsRegistry {}

    ConfigurationStore {
        id: configuration
    }
    RemoteSystemStore {
        id: remoteSystem
        configStore: configuration
    }
    ReportStore {
        id: report
    }

    MapStore {
        id: map
    }
    BrowserStore {
        id: browser
    }

    Connections {
        target: configuration
        function onNightModeChanged() { root.settings.onChanged("nightMode", configuration.nightMode) }
    }
    Connections {
        target: report
        function onPrinterChanged() { root.settings.onChanged("printer", report.printer) }
        function onQsmtp_passwordChanged() { root.settings.onChanged("qsmtp_password", report.qsmtp_password) }
    }

    Component.onCompleted: {
        var entries = [
            {section: "Map", store: map, property: "trackingZoom", name: "Tracking zoom level", type: "number",
             from: 0, to: 24, description: ""},
            {section: "Map", store: map, property: "topDownGpsIndex", name: "Top-down GPS source",
             type: remoteSystem.trackedGPS, indexValue: true, textRole: "name", description: ""},
            {section: "Map", store: map, property: "offline", name: "offline", type: "bool", description: ""},
            {section: "Map", store: map, property: "mapType", name: "Map type", type: map.mapTypes,
             textRole: "value", description: ""},
            {section: "E-mail", store: report, property: "qsmtp_subject", name: "Subject", type: "string",
             description: "E-mail subject."},
            {section: "E-mail", store: report, property: "qsmtp_user", name: "User", type: "string",
             description: "SMTP User."},
            {section: "E-mail", store: report, property: "qsmtp_ca_cert", name: "Authority certificate", type: "file",
             description: ""},
            {section: "E-mail", store: report, property: "qsmtp_password", name: "Password", type: "password",
             description: "SMTP Password."},
            {section: "Report", store: report, property: "reportTitle", name: "Title", type: "string",
             description: "Report Title"},
            {section: "Report", store: report, property: "eventsPath", name: "Default events location", type: "path",
             description: "The location to look for events."},
            {section: "Printing", store: report, property: "printer", name: "Printer", type: report.printers,
             description: "For reporting"},
            {section: "Playback", store: configuration, property: "switchToPlaybackOnPlay",
             name: "Switch to playback on play", type: "bool",
             description: "Switch to playback when the video begins to play."},
            {section: "Playback", store: remoteSystem, property: "liveModeButtonId", name: "Live mode button id",
             type: "string", description: "The live mode button id."},
            {section: "Playback", store: remoteSystem, property: "playbackModeButtonId",
             name: "Playback mode button id", type: "string", description: "The playback mode button id."},
            {section: "Application", store: configuration, property: "nightMode", name: "Night mode", type: "bool",
             description: "Enable/disable night mode."},
            {section: "Application", store: configuration, property: "showScenesInMenu",
             name: "Show scenes list in menu", type: "bool",
             description: "List all availlable scenes in the main menu."},
            {section: "Application", store: configuration, property: "fullScreen", name: "Show app in full screen",
             type: "bool", description: ""},
            {section: "Pipeline input bindings", store: remoteSystem, property: "ptzCommandSink", name: "PTZ Command",
             type: remoteSystem.inputs, editable: true, textRole: "name",
             description: "The PTZ command sink that receives input from the PTZ control window."},
            {section: "Pipeline input bindings", store: remoteSystem, property: "presentationCommandSink",
             name: "Presentation Command", type: remoteSystem.inputs, editable: true, textRole: "name",
             description: "The Presentation Command Sink. Tipically it's a PTZ command."},
            {section: "Pipeline output bindings", store: remoteSystem, property: "systemStatusSource",
             name: "System Status", type: remoteSystem.outputs, editable: true, textRole: "name",
             description: "The System Status Source."},
            {section: "Pipeline output bindings", store: remoteSystem, property: "applicationCommandSource",
             name: "Application Command", type: remoteSystem.outputs, editable: true, textRole: "name",
             description: "Application Command Source."}
        ]
        for (var i = 0; i < entries.length; ++i)
            settings.registerProperty(entries[i])
    }
}
