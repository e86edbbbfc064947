#pragma once
// tavin::gui::gst::wait_for_key_frames: makes the video decoders that a
// decodebin plugs skip pictures they cannot draw whole. A decoder that
// starts between key frames, or that is told by a gap event that data went
// missing, drops what it is given up to the next key frame instead of
// drawing pictures that refer to frames it never saw.
//
// Call on the decodebin before it plugs its elements; any thread.

#include <gst/gst.h>

namespace tavin::gui::gst {

void wait_for_key_frames(GstElement* decodebin);

} // namespace tavin::gui::gst
