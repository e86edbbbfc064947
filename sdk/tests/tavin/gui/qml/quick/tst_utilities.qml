// FileIO, UrlParser and Window_uitl as QML creates and binds them.
import QtQuick 2.12
import QtQuick.Window 2.3
import QtTest 1.2
import Tavin 1.0

TestCase {
    name: "Utilities"

    UrlParser { id: parser }
    FileIO { id: io }
    Window_uitl { id: util }
    Window { id: window }

    SignalSpy { id: urlSpy; target: parser; signalName: "urlChanged" }

    function test_url_parser() {
        urlSpy.clear()
        parser.url = "https://example.org/a/b.pdf"
        parser.url = "https://example.org/a/b.pdf"
        compare(urlSpy.count, 2)
        compare(parser.port, -1)
        compare(parser.localFile, "")
        compare(parser.fileName, "b.pdf")
        parser.url = "file:///tmp/x y"
        compare(parser.localFile, "/tmp/x y")
    }

    function test_file_io_helpers() {
        compare(io.getExtension("file:///tmp/report.pdf"), "pdf")
        verify(!io.exists("https://example.org/x"))
        verify(io.exists("file:///tmp"))
    }

    function test_window_util() {
        util.apply(null)
        util.icon = ""
        util.transientParent = null
        util.apply(window)
        verify(window.transientParent === null)
    }
}
