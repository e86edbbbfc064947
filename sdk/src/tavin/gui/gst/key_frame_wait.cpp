#include "tavin/gui/gst/key_frame_wait.h"

namespace tavin::gui::gst {

namespace {

// Video decoders have the property (GStreamer 1.20 and later); its flags'
// defaults discard the input up to the next key frame.
constexpr const char* sync_points_property = "automatic-request-sync-points";

void on_element_added(GstBin*, GstElement* element, gpointer) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), sync_points_property) != nullptr)
        g_object_set(element, sync_points_property, TRUE, nullptr);
}

} // namespace

void wait_for_key_frames(GstElement* decodebin) {
    g_signal_connect(decodebin, "element-added", G_CALLBACK(on_element_added), nullptr);
}

} // namespace tavin::gui::gst
