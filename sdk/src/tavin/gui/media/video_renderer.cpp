/*
 * Chooses the format a decoded frame is handed over in: the forced preferred one, else the frame's
 * own if the renderer shows it, else the preferred one, with BGRA replacing "none".
 */
#include "tavin/gui/media/video_renderer.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace tavin::gui::media {

static_assert(AV_PIX_FMT_BGRA == 28, "the default preferred format is written as a number in the header");

int Video_renderer::target_pixel_format(int decoded) const {
    const int preferred = preferred_pixel_format();
    if (is_preferred_pixel_format_forced() && preferred != AV_PIX_FMT_NONE) return preferred;
    if (is_supported(decoded)) return decoded;
    return preferred != AV_PIX_FMT_NONE ? preferred : AV_PIX_FMT_BGRA;
}

} // namespace tavin::gui::media
