// A camera or stream shown through the GStreamer display path. It joins
// the video controller once its GL context is ready. Context sharing comes
// from the application object (Qt::AA_ShareOpenGLContexts): the item of
// the Debian plug-in has no property for it.
import QtQuick 2.12
import org.freedesktop.gstreamer.GLVideoItem 1.0 as Gst

Gst.GstGLVideoItem {
    id: item

    property string query: typeof model !== "undefined" && model && model.source !== undefined ? model.source : ""
    property bool useNewDecoder: true

    layer.enabled: true
    layer.smooth: true
    width: implicitWidth
    height: implicitHeight

    onItemInitializedChanged: {
        if (query && itemInitialized)
            tavin.video.register_item(item, query, useNewDecoder)
        else
            console.log("GstGLVideoItem not Initialized: " + query)
    }
    Component.onDestruction: {
        if (typeof tavin !== "undefined" && tavin && tavin.video)
            tavin.video.unregister_item(item)
    }
}
