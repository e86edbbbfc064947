/*
 * Filters FFmpeg's log messages and writes those that remain as program log entries. The
 * constructor installs ffmpeg_log_callback, which drops messages above FFmpeg's level, formats the
 * rest and compares the text with the ignored and the recent lines. The recent lines are shared by
 * the whole process, so a repeat is dropped whichever thread sends it.
 */
#include "tavin/gui/media/ffmpeg_log_bridge.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

#include "tavin/core/text.h"
#include "tavin/log/entry.h"

namespace tavin::gui::media {

namespace {

using log::Severity;

const std::map<int, Severity> ffmpeg_log_severities = {
    {56, Severity::Debug},  // AV_LOG_TRACE
    {48, Severity::Debug},  // AV_LOG_DEBUG
    {40, Severity::Debug},  // AV_LOG_VERBOSE
    {32, Severity::Info},   // AV_LOG_INFO
    {24, Severity::Warning},
    {16, Severity::Error},
    {8, Severity::Fatal},   // AV_LOG_FATAL
    {0, Severity::Fatal},   // AV_LOG_PANIC
    {-8, Severity::Fatal},  // AV_LOG_QUIET
};

// Compared with the whole formatted line, so the closing newline is part of the match.
const std::array<std::string, 1> ignored_ffmpeg_log_lines = {
    "deprecated pixel format used, make sure you did set range correctly\n",
};

// The last lines logged, newest at the back.
class Recent_lines {
public:
    // Whether the line was new; a new line is remembered (the oldest of ten
    // goes).
    bool remember(const std::string& line) {
        std::lock_guard lock(mutex_);
        // A repeat does not move to the back: a line is forgotten after ten new ones, however
        // often it came in between.
        if (std::find(lines_.begin(), lines_.end(), line) != lines_.end()) return false;
        if (lines_.size() == capacity) lines_.pop_front();
        lines_.push_back(line);
        return true;
    }

private:
    static constexpr std::size_t capacity = 10;
    std::mutex mutex_;  // guards lines_
    std::deque<std::string> lines_;
};

Recent_lines& recent_ffmpeg_log_lines() {
    static Recent_lines lines;
    return lines;
}

} // namespace

Ffmpeg_log_bridge::Ffmpeg_log_bridge(std::string name, int level) : name_(std::move(name)) {
    recent_ffmpeg_log_lines();  // made before FFmpeg can call in
    av_log_set_callback(&ffmpeg_log_callback);
    av_log_set_level(level);
}

Severity ffmpeg_log_severity(int level) {
    // The largest named level at or below `level`.
    const auto after = ffmpeg_log_severities.upper_bound(level);
    // Level 20 finds 24 as `after` and steps back to 16, Error; -9 has nothing before it and ends
    // here.
    if (after == ffmpeg_log_severities.begin()) return Severity::Fatal;
    return std::prev(after)->second;
}

void ffmpeg_log_callback(void* /*context*/, int level, const char* format, va_list arguments) {
    if (level > av_log_get_level() || format == nullptr) return;
    std::array<char, 1024> buffer{};
    const int written = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    if (written < 0) return;
    // vsnprintf returns the length the full text would have had: for 1,500 characters the buffer
    // holds 1,023 and a zero, hence the minimum.
    const std::string line(buffer.data(), std::min<std::size_t>(written, buffer.size() - 1));
    if (std::find(ignored_ffmpeg_log_lines.begin(), ignored_ffmpeg_log_lines.end(), line) !=
        ignored_ffmpeg_log_lines.end())
        return;
    if (!recent_ffmpeg_log_lines().remember(line)) return;
    log::Entry(ffmpeg_log_severity(level)).write(tavin::format(Text::format("%s: %s"), "FFmpeg", line));
}

} // namespace tavin::gui::media
