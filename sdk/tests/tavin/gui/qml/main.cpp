// The suite's own main: Qt Quick types need a QGuiApplication on this
// thread (under the suite's Xvfb server) before any test runs.

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include <QGuiApplication>
#include <gmock/gmock.h>
#include <gst/gst.h>

namespace {

// Mesa unloads its driver when the display closes, before the leak checker
// runs at exit: what the driver still held would then be reported with no
// library to name it by (and no suppression could match). Keeping the
// loaded driver in memory leaves its allocations reachable.
void keep_gl_drivers_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name != nullptr && std::strstr(name, "_dri.so") != nullptr)
                dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    // GStreamer's qt sink and its QML item come from Debian's loadable
    // plug-in; loading it registers the QML module before any engine exists.
    if (GstPlugin* plugin = gst_plugin_load_by_name("qmlgl")) gst_object_unref(plugin);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    testing::InitGoogleMock(&argc, argv);
    QGuiApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    keep_gl_drivers_loaded();
    return result;
}
