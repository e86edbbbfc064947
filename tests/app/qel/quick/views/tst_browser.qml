import QtQuick 2.12
import QtTest 1.2
import QuickFlux 1.1
import Tavin 1.0
import "qrc:/qf/actions"
import "qrc:/qf/stores"
import "qrc:/views"

Item {
    id: root
    width: 1000
    height: 700

    readonly property var store: MainStore.browserStore
    readonly property string pages: "file://" + tavinApplicationDataRoot

    Browser {
        id: browser
        anchors.fill: parent
    }
    Component {
        id: storeComponent
        BrowserStore {}
    }

    TestCase {
        name: "Browser"
        when: windowShown

        function initTestCase() {
            Fixture.writeFile(tavinApplicationDataRoot + "/page1.html",
                              "<html><body><a id='next' href='page2.html'>next</a></body></html>")
            Fixture.writeFile(tavinApplicationDataRoot + "/page2.html",
                              "<html><body><p id='here'>second page</p></body></html>")
        }

        function test_1_typed_text_as_address_data() {
            var engine = "https://duckduckgo.com/?q="
            return [
                {tag: "host with a dot opens", text: "example.org", expected: "http://example.org"},
                {tag: "web address opens", text: "https://example.org/a?b=c", expected: "https://example.org/a?b=c"},
                {tag: "two words search", text: "red bikes", expected: engine + "red%20bikes"},
                {tag: "leading dot searches", text: ".hidden", expected: engine + ".hidden"},
                {tag: "search text stays one value", text: "salt & pepper#1",
                 expected: engine + "salt%20%26%20pepper%231"}
            ]
        }
        function test_1_typed_text_as_address(data) {
            compare(browser.toAddress(data.text), data.expected)
        }

        // Enter in the address field dispatches the address; the web view
        // shows it; a followed link is stored, and written 2 s later.
        function test_2_followed_link_is_stored_and_kept() {
            var field = browser.addressField
            field.forceActiveFocus()
            field.text = pages + "/page1.html"
            keyClick(Qt.Key_Return)
            compare(store.currentUrl, pages + "/page1.html")
            var ready = false
            tryVerify(function() {
                browser.webView.runJavaScript("document.getElementById('next') !== null", function(r) { ready = r })
                return ready
            }, 20000, "page 1 shown")

            browser.webView.runJavaScript("document.getElementById('next').click()")
            var clicked = Date.now()
            tryCompare(store, "currentUrl", pages + "/page2.html", 20000)
            var file = tavinApplicationDataRoot + "/browser_settings.json"
            tryVerify(function() { return Fixture.readFile(file).indexOf("page2.html") >= 0 }, 10000)
            verify(Date.now() - clicked >= 1500, "written " + (Date.now() - clicked) + " ms after the change")
            compare(JSON.parse(Fixture.readFile(file)).currentUrl, pages + "/page2.html")
            compare(field.text, pages + "/page2.html")
            verify(browser.webView.canGoBack)

            // The next start shows it again.
            var next = createTemporaryObject(storeComponent, root)
            compare(next.currentUrl, pages + "/page2.html")
        }

        function test_3_blank_page_is_never_stored() {
            browser.webView.url = "about:blank"
            tryVerify(function() { return !browser.webView.loading && browser.webView.url.toString() === "about:blank" }, 20000)
            compare(store.currentUrl, pages + "/page2.html")
        }
    }
}
