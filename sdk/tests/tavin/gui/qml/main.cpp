// The suite's own main: Qt Quick types need a QGuiApplication on this
// thread (under the suite's Xvfb server) before any test runs.

#include <QGuiApplication>
#include <QSurfaceFormat>
#include <gmock/gmock.h>
#include <gst/gst.h>

#include "support/keep_libraries_loaded.h"

namespace {

// TAVIN_TEST_GL chooses the windows' OpenGL: "core33" for 3.3 core,
// "es30" for ES 3.0 (with QT_XCB_GL_INTEGRATION=xcb_egl, through EGL);
// unset, Qt's default.
void choose_opengl() {
    const QByteArray choice = qgetenv("TAVIN_TEST_GL");
    if (choice.isEmpty()) return;
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    if (choice == "core33") {
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
    } else if (choice == "es30") {
        format.setRenderableType(QSurfaceFormat::OpenGLES);
        format.setVersion(3, 0);
    }
    QSurfaceFormat::setDefaultFormat(format);
}

} // namespace

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    // GStreamer's qt sink and its QML item come from Debian's loadable
    // plug-in; loading it registers the QML module before any engine exists.
    if (GstPlugin* plugin = gst_plugin_load_by_name("qmlgl")) gst_object_unref(plugin);
    choose_opengl();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    testing::InitGoogleMock(&argc, argv);
    QGuiApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    tavin::test::keep_libraries_loaded();
    return result;
}
