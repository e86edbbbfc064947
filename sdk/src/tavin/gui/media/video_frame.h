#pragma once
// tavin::gui::media::Video_frame: one decoded picture, a shared
// reference to an FFmpeg frame. Copies share the pixels (no copy of the
// picture); the pixels are never changed once a frame exists, so copies
// may be read from any thread.
#include <cstdint>
#include <memory>

struct AVFrame;

namespace tavin::gui::media {

class Video_frame {
public:
    Video_frame() = default;
    // Takes the frame (freed with the last copy). Throws Invalid_pointer
    // for null.
    static Video_frame adopt(AVFrame* frame);
    // A new reference to the same pixels (av_frame_ref), with its own copy
    // of the properties. Throws Exception when FFmpeg cannot reference it.
    static Video_frame reference(const AVFrame& frame);

    bool is_valid() const noexcept { return frame_ != nullptr; }
    int pixel_format() const noexcept;  // an AVPixelFormat
    int width() const noexcept;
    int height() const noexcept;
    const std::uint8_t* plane(int index) const noexcept;
    int stride(int index) const noexcept;
    // Presentation time in seconds, when the stream gives one.
    double seconds = -1;
    // The escape hatch to FFmpeg; never null for a valid frame.
    const AVFrame* handle() const noexcept { return frame_.get(); }

private:
    std::shared_ptr<const AVFrame> frame_;
};

} // namespace tavin::gui::media
