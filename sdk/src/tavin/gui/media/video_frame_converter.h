#pragma once
// tavin::gui::media::Video_frame_converter: converts frames to another
// pixel format with swscale, keeping their size. The scaler is made for the
// first frame and kept while frames keep their size and formats.
//
// One converter per thread (it has no lock); each conversion allocates one
// new frame.
#include <memory>

#include "tavin/gui/media/video_frame.h"

struct SwsContext;

namespace tavin::gui::media {

class Video_frame_converter {
public:
    Video_frame_converter();
    ~Video_frame_converter();
    Video_frame_converter(const Video_frame_converter&) = delete;
    Video_frame_converter& operator=(const Video_frame_converter&) = delete;

    // The frame in the target format (the same frame when it already is).
    // Throws Ffmpeg_error when swscale cannot convert between the formats.
    Video_frame convert(const Video_frame& frame, int target_pixel_format);

private:
    struct Sws_deleter {
        void operator()(SwsContext* context) const noexcept;
    };
    std::unique_ptr<SwsContext, Sws_deleter> context_;
};

} // namespace tavin::gui::media
