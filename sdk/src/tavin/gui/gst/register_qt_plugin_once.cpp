#include "tavin/gui/gst/register_qt_plugin_once.h"

#include <mutex>

#include <gst/gst.h>

#include "tavin/log/entry.h"

namespace tavin::gui::gst {

namespace {

// Debian builds the Qt 5 elements as a plug-in of its own under this name.
const char* const qt_plugin_name = "qmlgl";

} // namespace

void register_qt_plugin_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading runs the plug-in's init, which registers its elements and
        // its QML type.
        GstPlugin* plugin = gst_plugin_load_by_name(qt_plugin_name);
        if (plugin == nullptr) {
            log::Entry(log::Severity::Warning)
                .write(format(Text::format("GStreamer plug-in '%s' is not available."), qt_plugin_name));
            return;
        }
        gst_object_unref(plugin);
    });
}

} // namespace tavin::gui::gst
