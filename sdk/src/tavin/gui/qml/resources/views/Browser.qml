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
    // The web engine starts when the browser is first shown, not with the
    // program.
    readonly property var webView: webLoader.item
    property bool shown: false
    onVisibleChanged: if (visible) shown = true
    Component.onCompleted: if (visible) shown = true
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
                enabled: !!view.webView && view.webView.canGoBack
                onClicked: view.webView.goBack()
            }
            SymbolicButton {
                text: "Forward"
                symbol: "ArrowRightBold"
                enabled: !!view.webView && view.webView.canGoForward
                onClicked: view.webView.goForward()
            }
            SymbolicButton {
                readonly property bool loading: !!view.webView && view.webView.loading
                enabled: !!view.webView
                text: loading ? "Stop" : "Reload"
                symbol: loading ? "Close" : "Reload"
                onClicked: loading ? view.webView.stop() : view.webView.reload()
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

        Loader {
            id: webLoader
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: view.shown
            sourceComponent: WebView {
                url: view.browserStore.currentUrl
                onUrlChanged: {
                    var address = url.toString()
                    if (address !== "about:blank" && address !== view.browserStore.currentUrl)
                        AppActions.browserSetCurrentUrl(address)
                }
            }
        }
    }
}
