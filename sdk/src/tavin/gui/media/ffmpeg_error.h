#pragma once
// tavin::gui::media::Ffmpeg_error: a failed FFmpeg call, with FFmpeg's
// error code (an AVERROR value) and its text.
#include <string>

#include "tavin/core/exception.h"

namespace tavin::gui::media {

class Ffmpeg_error : public Exception {
public:
    // "<what>: <FFmpeg's text of the code>".
    Ffmpeg_error(const std::string& what, int code);
    int code() const noexcept { return code_; }

private:
    int code_;
};

// Throws Ffmpeg_error when the result is an error code (negative); else
// passes it on.
int check_ffmpeg(int result, const char* what);

} // namespace tavin::gui::media
