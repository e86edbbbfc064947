// A camera of the setup graph: its source query, and in the corner the
// picture the live camera shows while the setup is edited: a palette colour,
// an image (URLs go to an Image only) or the video of its source query.
// Each new setup of `qSetup` gives the live camera a new picture; a text
// dropped on the corner becomes the image URL for the next one.
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls.Material 2.12
import "qrc:/views/SetupGraphView.js" as Util

SetupNode {
    id: node
    width: 300
    height: 120

    readonly property var sourceTypes: ["Color", "Pipeline", "Image"]
    readonly property var liveSetup: typeof qSetup !== "undefined" ? qSetup : null
    readonly property var setupMessage: typeof setup !== "undefined" ? setup : null
    property string sourceType: "Color"
    property string imageURL: ""
    property string sourceQuery: ""
    // The picture the live camera has from this node, or null.
    property Item preview: null

    // The camera element of `setup` with this node's uid.
    function element() {
        return setupMessage && uid ? Util.findField(setupMessage, "cameras", uid) : null
    }

    function updateContent(m) {
        sourceQuery = m && m.count("source") > 0 ? String(m.get("source")) : ""
        var e = element()
        if (!liveSetup || !e) {
            sourceType = "Color"
            return
        }
        sourceType = sourceTypes[e.get("source_type")] || "Color"
        imageURL = e.count("image_source") > 0 ? String(e.get("image_source")) : ""
        // A live camera that is there when the node is made gets its
        // picture at once, not only with the next setup.
        if (!sourceGiven) {
            sourceGiven = true
            applySource()
        }
    }

    function makePreview() {
        var index = setupMessage ? Util.findIndexByUid(setupMessage, "cameras", uid) : 0
        if (sourceType === "Image")
            return imageComponent.createObject(previewCorner, {source: imageURL})
        if (sourceType === "Pipeline") {
            var video = Qt.createComponent("qrc:/views/GstGLVideoItem.qml")
            var item = video.status === Component.Ready
                       ? video.createObject(previewCorner, {query: sourceQuery, width: 50, height: 50}) : null
            if (item)
                return item
            console.warn("Camera " + uid + ": no video item for \"" + sourceQuery + "\": " + video.errorString())
        }
        return colorComponent.createObject(previewCorner,
                                           {color: Material.color(Math.max(index, 0) % 18)})
    }

    // Gives the live camera of this node's uid a new picture.
    function applySource() {
        var camera = liveSetup && uid ? liveSetup.cameras.get(uid) : null
        if (!camera)
            return
        var old = preview
        preview = makePreview()
        camera.source = preview
        if (old) {
            old.parent = null
            old.destroy()
        }
    }

    property bool sourceGiven: false

    Connections {
        target: node.liveSetup
        ignoreUnknownSignals: true
        function onInitialized() { node.applySource() }
    }

    Label {
        objectName: "sourceLabel"
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.top: parent.top
        anchors.topMargin: 5
        width: parent.width * 0.7
        text: node.sourceQuery
        elide: Text.ElideRight
        color: "white"
    }

    Item {
        id: previewCorner
        objectName: "previewCorner"
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        width: 50
        height: 50

        DropArea {
            anchors.fill: parent
            keys: ["text/plain", "text/uri-list"]
            onDropped: {
                var text = drop.hasText ? drop.text : (drop.hasUrls ? String(drop.urls[0]) : "")
                if (!text)
                    return
                node.imageURL = text.trim()
                node.sourceType = "Image"
                drop.accept()
            }
        }
    }

    Component {
        id: colorComponent
        Rectangle {
            width: 50
            height: 50
            layer.enabled: true
        }
    }
    Component {
        id: imageComponent
        Image {
            width: 50
            height: 50
            asynchronous: true
            sourceSize.width: 256
            sourceSize.height: 256
        }
    }
}
