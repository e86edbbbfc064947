// The suite's own main: Qt Quick types need a QGuiApplication on this
// thread (under the suite's Xvfb server) before any test runs.

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#include <QGuiApplication>
#include <QSurfaceFormat>
#include <gmock/gmock.h>
#include <gst/gst.h>

namespace {

// Mesa unloads its driver and its GLX library when the display closes, at
// exit. The leak checker runs after that: what they still held would be
// reported with no library to name it by, so no suppression could match
// it. And the thread checker ends the process when a library its
// suppressions ignore is unloaded. Keeping every loaded library in memory
// avoids both.
void keep_libraries_loaded() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name != nullptr && *info->dlpi_name != '\0')
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Outside the iteration, which holds the loader's lock.
    for (const auto& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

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
    keep_libraries_loaded();
    return result;
}
