#pragma once
// tavin::gui::media::Ffmpeg_log_bridge: routes FFmpeg's messages
// (av_log) into the program's log, as "FFmpeg: " and the message, at a
// severity mapped from FFmpeg's level.
//
// Two filters keep the log readable: a fixed list of lines that are never
// logged, and a memory of the last ten lines logged, so that a message
// FFmpeg repeats for every frame is logged once (and again only after ten
// other lines). A level between two named ones takes the severity of the
// next more severe named level. A message is formatted into 1,024 bytes:
// longer ones are cut at 1,023.
//
// FFmpeg calls the callback from any of its threads at once; one mutex
// guards the memory of recent lines, and no lock is held while the entry
// is written.
#include <cstdarg>
#include <string>

#include "tavin/log/severity.h"

namespace tavin::gui::media {

class Ffmpeg_log_bridge {
public:
    // Installs ffmpeg_log_callback as FFmpeg's log callback and sets
    // FFmpeg's level (32 lets Info and more severe messages through).
    // Process-wide; nothing uninstalls it.
    Ffmpeg_log_bridge(std::string name, int level);
    const std::string& name() const noexcept { return name_; }

private:
    std::string name_;
};

// FFmpeg's log-callback signature.
void ffmpeg_log_callback(void* context, int level, const char* format, va_list arguments);

// The severity of FFmpeg's level: the named level's, or for a level in
// between that of the next more severe (smaller) named level; below -8,
// Fatal.
log::Severity ffmpeg_log_severity(int level);

} // namespace tavin::gui::media
