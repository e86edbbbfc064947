// A small web browser: back, forward, reload or stop, an address field that
// opens addresses and searches anything else, and the platform web view.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import QtWebView 1.1
import Tavin 1.0
import "qrc:/qf/actions"
import "qrc:/qf/stores"
import "qrc:/controls"

Item {
    id: view

    property var browserStore: MainStore.browserStore
    readonly property alias webView: webView
    readonly property alias addressField: address

    // Typed text as an address: a valid URL with a "." or ":" after its
    // first character opens; anything else is searched for. The search
    // text is encoded as one query value, so "&" or "#" in it stay text.
    function toAddress(text) {
        var dot = text.indexOf(".", 1)
        var colon = text.indexOf(":", 1)
        if (fileIO.isValidUrl(text) && (dot > 0 || colon > 0))
            return fileIO.getValidUrl(text)
        return browserStore.currentSearchEngine + encodeURIComponent(text)
    }

    FileIO { id: fileIO }

    // Typing ends the field's binding: each new address is shown anew.
    Connections {
        target: view.browserStore
        function onCurrentUrlChanged() { address.text = view.browserStore.currentUrl }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: 40
            Layout.margins: 5
            spacing: 5

            SymbolicButton {
                text: "Back"
                symbol: "ArrowLeftBold"
                enabled: webView.canGoBack
                onClicked: webView.goBack()
            }
            SymbolicButton {
                text: "Forward"
                symbol: "ArrowRightBold"
                enabled: webView.canGoForward
                onClicked: webView.goForward()
            }
            SymbolicButton {
                text: webView.loading ? "Stop" : "Reload"
                symbol: webView.loading ? "Close" : "Reload"
                onClicked: webView.loading ? webView.stop() : webView.reload()
            }
            TextField {
                id: address
                Layout.fillWidth: true
                text: view.browserStore.currentUrl
                placeholderText: "Enter URL or search"
                selectByMouse: true
                background.visible: activeFocus
                onActiveFocusChanged: if (activeFocus) selectAll()
                onAccepted: AppActions.browserSetCurrentUrl(view.toAddress(text))
            }
        }

        WebView {
            id: webView
            Layout.fillWidth: true
            Layout.fillHeight: true
            url: view.browserStore.currentUrl
            onUrlChanged: {
                var shown = url.toString()
                if (shown !== "about:blank" && shown !== view.browserStore.currentUrl)
                    AppActions.browserSetCurrentUrl(shown)
            }
        }
    }
}
