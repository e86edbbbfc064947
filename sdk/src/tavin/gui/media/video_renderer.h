#pragma once
// tavin::gui::media::Video_renderer: what the media player draws into.
// The renderer says which pixel formats it shows as they are; the player
// hands it every frame that is due, converted to a format it shows (or to
// its preferred format, when that is forced).
//
// The preferred format and its forcing are set before playing (GUI thread)
// and read by the player's decoding thread: they are atomic. `receive` is
// called on the decoding thread and must not block for long.
#include <atomic>

#include "tavin/gui/media/video_frame.h"

namespace tavin::gui::media {

// How the picture covers the renderer: stretched to fill it, fitted inside
// with its aspect kept, or covering it with its aspect kept.
enum class Fill_mode : int { stretch = 0, preserve_aspect_fit = 1, preserve_aspect_crop = 2 };

class Video_renderer {
public:
    virtual ~Video_renderer() = default;

    // Whether frames of the FFmpeg pixel format are shown without
    // conversion. Any thread.
    virtual bool is_supported(int ffmpeg_pixel_format) const = 0;
    // A frame due for display. Decoding thread.
    virtual void receive(const Video_frame& frame) = 0;
    // The aspect ratio of the drawn picture; 0 or less takes the frame's.
    virtual void set_out_aspect_ratio(double ratio) = 0;
    virtual void set_fill_mode(Fill_mode mode) = 0;

    // The format frames are converted to when theirs is not supported
    // (default bgra), and whether every frame is converted to it.
    void set_preferred_pixel_format(int ffmpeg_pixel_format) noexcept { preferred_.store(ffmpeg_pixel_format); }
    int preferred_pixel_format() const noexcept { return preferred_.load(); }
    void force_preferred_pixel_format(bool force) noexcept { forced_.store(force); }
    bool is_preferred_pixel_format_forced() const noexcept { return forced_.load(); }

    // The format a decoded frame of `decoded` format is handed over in.
    int target_pixel_format(int decoded) const;

private:
    std::atomic<int> preferred_{28};  // AV_PIX_FMT_BGRA
    std::atomic<bool> forced_{false};
};

} // namespace tavin::gui::media
