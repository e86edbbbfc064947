/*
 * Turns negative FFmpeg results into exceptions; check_ffmpeg returns the others unchanged, so a
 * call can be wrapped in place.
 */
#include "tavin/gui/media/ffmpeg_error.h"

extern "C" {
#include <libavutil/error.h>
}

namespace tavin::gui::media {

namespace {

std::string error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // A code FFmpeg does not know still gets a generic text here.
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

Ffmpeg_error::Ffmpeg_error(const std::string& what, int code)
    : Exception("tavin::gui::media", Text(what + ": " + error_text(code))), code_(code) {}

int check_ffmpeg(int result, const char* what) {
    if (result < 0) throw Ffmpeg_error(what, result);
    return result;
}

} // namespace tavin::gui::media
