/*
 * Holds an AVFrame in a shared pointer that frees it through FFmpeg when the last copy goes. Both
 * factories end in adopt, and the accessors answer -1, 0 or null for an empty Video_frame.
 */
#include "tavin/gui/media/video_frame.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include "tavin/core/exception.h"
#include "tavin/gui/media/ffmpeg_error.h"

namespace tavin::gui::media {

namespace {

void free_frame(const AVFrame* frame) noexcept {
    // av_frame_free wants the address of a non-const pointer, which it sets to null; here that is
    // only the local.
    auto* owned = const_cast<AVFrame*>(frame);
    av_frame_free(&owned);
}

} // namespace

Video_frame Video_frame::adopt(AVFrame* frame) {
    if (frame == nullptr) throw_invalid_pointer();
    Video_frame result;
    // If the shared pointer cannot allocate its control block, it calls free_frame before
    // throwing, so the frame does not leak.
    result.frame_ = std::shared_ptr<const AVFrame>(frame, &free_frame);
    return result;
}

Video_frame Video_frame::reference(const AVFrame& frame) {
    AVFrame* copy = av_frame_alloc();
    if (copy == nullptr) throw std::bad_alloc();
    if (av_frame_ref(copy, &frame) < 0) {
        av_frame_free(&copy);
        throw Ffmpeg_error("Cannot reference a video frame", AVERROR(ENOMEM));
    }
    return adopt(copy);
}

int Video_frame::pixel_format() const noexcept { return frame_ ? frame_->format : -1; }
int Video_frame::width() const noexcept { return frame_ ? frame_->width : 0; }
int Video_frame::height() const noexcept { return frame_ ? frame_->height : 0; }
const std::uint8_t* Video_frame::plane(int index) const noexcept {
    return frame_ && index >= 0 && index < AV_NUM_DATA_POINTERS ? frame_->data[index] : nullptr;
}
int Video_frame::stride(int index) const noexcept {
    return frame_ && index >= 0 && index < AV_NUM_DATA_POINTERS ? frame_->linesize[index] : 0;
}

} // namespace tavin::gui::media
