// The browser's current address and search address, kept in
// "browser_settings.json".
import QtQuick 2.12
import QuickFlux 1.1
import Tavin 1.0
import "qrc:/qf/actions"
import "qrc:/Utility.js" as Utility

Store {
    id: store

    property string currentUrl: "about:blank"
    // The encoded search text is appended to it.
    property string currentSearchEngine: "https://duckduckgo.com/?q="
    property var searchEngines: ({})

    Filter {
        type: ActionTypes.browserSetCurrentUrl
        onDispatched: if (message.url !== store.currentUrl) store.currentUrl = message.url
    }
    Filter {
        type: ActionTypes.browserSetSearchEngine
        onDispatched: if (message.searchEngine !== store.currentSearchEngine)
                          store.currentSearchEngine = message.searchEngine
    }

    readonly property Settings persister: Settings {
        fileUrl: typeof tavinApplicationDataRoot !== "undefined"
                 ? Utility.settingsFileUrl(tavinApplicationDataRoot, "browser_settings.json") : ""
        settings: ({currentUrl: store.currentUrl, currentSearchEngine: store.currentSearchEngine})
        onLoaded: if (key in store) store[key] = value
    }
}
