#pragma once
// GstTavinBaseTypeSrc, the element "gsttavinbasetypesrc": a live push
// source whose buffers are handed in by the program one at a time (the
// encoded frames of base-type messages) and whose caps the program sets
// from the stream's codec metadata. It holds at most one pending buffer: a
// frame offered before the streaming thread took the last one replaces it,
// so a slow pipeline drops frames instead of queueing them. Buffers are
// stamped with the pipeline's running time when they leave.
//
// The element lives in the program's static plug-in "stats". The functions
// below are thread-safe; the element's streaming thread takes the buffers.

#include <optional>
#include <string_view>
#include <utility>

#include "tavin/gui/gst/gst_object_context.h"

typedef struct _GstPlugin GstPlugin;
typedef int gboolean;

// The plug-in's init: registers the element type and the factory
// "gsttavinbasetypesrc" (rank none).
gboolean base_type_source_plugin_init(GstPlugin* plugin);

namespace tavin::gui::gst {

// Registers the static plug-in "stats"; false when GStreamer refused it.
bool register_base_type_source_plugin();

// A new element of that name; null, after an Error in the SDK log naming the
// factory, when the factory is missing (the plug-in is not registered).
Element_ptr make_base_type_source(const char* name);

// Whether the program has set the element's caps.
bool base_type_source_has_caps(GstElement* source);

// Sets the stream's caps; returns the "width" and "height" of their first
// structure when both are there and non-zero.
std::optional<std::pair<int, int>> base_type_source_set_caps(GstElement* source, GstCaps* caps);

// Copies the bytes into a new buffer and makes it the pending one
// (replacing one not yet taken). False when the buffer could not be
// mapped; the frame is then dropped.
bool base_type_source_offer(GstElement* source, std::string_view bytes);

} // namespace tavin::gui::gst
