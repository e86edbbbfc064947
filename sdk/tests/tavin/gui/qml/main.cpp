// The suite's own main: Qt Quick types need a QGuiApplication on this
// thread (under the suite's Xvfb server) before any test runs.

#include <QGuiApplication>
#include <gmock/gmock.h>
#include <gst/gst.h>

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    // GStreamer's qt sink and its QML item come from Debian's loadable
    // plug-in; loading it registers the QML module before any engine exists.
    if (GstPlugin* plugin = gst_plugin_load_by_name("qmlgl")) gst_object_unref(plugin);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    testing::InitGoogleMock(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
