// A test case with a fresh setup editor over the fixture's message `name`
// (by default "graph") in each test.
import QtQuick 2.12
import QtTest 1.2
import "Protoc.js" as Protoc

TestCase {
    id: testCase

    property Item host: parent
    property string fixtureName: "graph"
    property var view: null
    when: windowShown

    function init() {
        fixture.load(fixtureName)
        var component = Qt.createComponent("qrc:/gui/qml/views/SetupGraphView.qml")
        verify(component.status === Component.Ready, component.errorString())
        view = component.createObject(host, {width: host.width, height: host.height})
        verify(view)
        view.model = setup
        waitForRendering(view)
    }

    function cleanup() {
        if (view)
            view.destroy()
        view = null
        wait(0)
    }

    function nodes(kind) {
        return view.topo.nodeList.filter(function(n) { return n.fieldName === kind })
    }

    function node(letter) {
        var uid = fixture.uid(letter)
        var found = view.topo.nodeList.filter(function(n) { return n.uid === uid })
        verify(found.length === 1, "node " + letter)
        return found[0]
    }

    function edges(from) {
        return view.topo.edgeList.filter(function(e) { return e.getSource() === from })
    }

    // "s>v" per edge, sorted: the first letters of the uids' bytes.
    function edgeNames() {
        return view.topo.edgeList.map(function(e) {
            return String.fromCharCode(parseInt(e.getSource().uid.substr(0, 2), 16)) + ">" +
                   String.fromCharCode(parseInt(e.getDestination().uid.substr(0, 2), 16))
        }).sort()
    }

    function decoded() {
        var text = fixture.decode()
        verify(text.length > 0 || setup.toJson() === "{}", "protoc decodes the message")
        return text
    }

    // A point of an item in the host's coordinates.
    function at(item, x, y) {
        return item.mapToItem(host, x === undefined ? item.width / 2 : x, y === undefined ? item.height / 2 : y)
    }
}
