/*
 * Redraws a frame into a newly allocated one of the same size in another pixel format. The swscale
 * context is the only state kept between calls, and each call may replace it.
 */
#include "tavin/gui/media/video_frame_converter.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "tavin/gui/media/ffmpeg_error.h"

namespace tavin::gui::media {

void Video_frame_converter::Sws_deleter::operator()(SwsContext* context) const noexcept { sws_freeContext(context); }

Video_frame_converter::Video_frame_converter() = default;
Video_frame_converter::~Video_frame_converter() = default;

Video_frame Video_frame_converter::convert(const Video_frame& frame, int target) {
    if (!frame.is_valid() || frame.pixel_format() == target) return frame;
    const AVFrame& source = *frame.handle();
    // Exact conversion: no scaling happens, so the cheapest filter is exact.
    SwsContext* context = sws_getCachedContext(context_.release(), source.width, source.height,
                                               static_cast<AVPixelFormat>(source.format), source.width, source.height,
                                               static_cast<AVPixelFormat>(target), SWS_POINT, nullptr, nullptr, nullptr);
    // sws_getCachedContext returns the old context when the parameters match and otherwise frees
    // it and makes another. Hence the release before the call and the reset here: had context_
    // kept the old pointer, it would be freed twice.
    context_.reset(context);
    if (context == nullptr) throw Ffmpeg_error("Cannot convert the video frame's pixel format", AVERROR(EINVAL));
    AVFrame* converted = av_frame_alloc();
    if (converted == nullptr) throw std::bad_alloc();
    // Adopted before the calls that can fail, so a throw below frees the frame. `converted` stays
    // as the writable way to it.
    auto result = Video_frame::adopt(converted);
    // av_frame_get_buffer works out the plane sizes from these three fields, so they come first.
    converted->format = target;
    converted->width = source.width;
    converted->height = source.height;
    check_ffmpeg(av_frame_get_buffer(converted, 0), "Cannot allocate a video frame");
    check_ffmpeg(av_frame_copy_props(converted, &source), "Cannot copy the video frame's properties");
    check_ffmpeg(sws_scale(context, source.data, source.linesize, 0, source.height, converted->data, converted->linesize),
                 "Cannot convert the video frame");
    // `seconds` belongs to Video_frame, not to AVFrame, so av_frame_copy_props does not carry it.
    result.seconds = frame.seconds;
    return result;
}

} // namespace tavin::gui::media
