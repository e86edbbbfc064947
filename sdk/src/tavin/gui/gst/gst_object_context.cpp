/*
 * Supplies the reference counting behind the smart pointers for GStreamer objects. Caps, buffers
 * and messages have exact overloads, which win over the header's templates; other types go to the
 * GObject pair, which must not be given a mini object.
 */
#include "tavin/gui/gst/gst_object_context.h"

#include <gst/gst.h>

namespace tavin::gui::gst {

void gst_object_context::retain(GstCaps* caps) noexcept { gst_caps_ref(caps); }
void gst_object_context::release(GstCaps* caps) noexcept { gst_caps_unref(caps); }
void gst_object_context::retain(GstBuffer* buffer) noexcept { gst_buffer_ref(buffer); }
void gst_object_context::release(GstBuffer* buffer) noexcept { gst_buffer_unref(buffer); }
void gst_object_context::retain(GstMessage* message) noexcept { gst_message_ref(message); }
void gst_object_context::release(GstMessage* message) noexcept { gst_message_unref(message); }

// g_object_ref_sink sinks a floating reference and adds one otherwise.
void gst_object_context::retain_object(void* object) noexcept { g_object_ref_sink(object); }
// Dropping the last reference destroys the object.
void gst_object_context::release_object(void* object) noexcept { g_object_unref(object); }

} // namespace tavin::gui::gst
