#pragma once
// tavin::gui::gst::register_qt_plugin_once: makes GStreamer's Qt Quick
// video plug-in ("qmlgl": the elements "qmlglsink" and "qmlglsrc" and the
// QML module "org.freedesktop.gstreamer.GLVideoItem" 1.0) known to this
// process. The plug-in is the system's own, found through the registry and
// loaded into the process; a second call does nothing.
//
// Call after gst_init and before the QML engine loads anything that imports
// the module; main thread.

namespace tavin::gui::gst {

void register_qt_plugin_once();

} // namespace tavin::gui::gst
