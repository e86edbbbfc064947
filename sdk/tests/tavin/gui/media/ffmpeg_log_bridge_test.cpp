/*
 * Sends lines through av_log and checks what Ffmpeg_log_bridge passes on to the log, read back
 * through a Log_capture. The tests cover the mapping of levels to severities, the suppression of
 * recently seen lines, the cutting of long ones and logging from several threads. Suppression
 * works on the text, so a test that wants a line logged for certain has to make its text distinct.
 */
#include "tavin/gui/media/ffmpeg_log_bridge.h"

#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace tavin::gui::media {
namespace {

using log::Severity;
using test::Log_capture;
using test::logged;

std::size_t count(const Log_capture& capture, const std::string& text) {
    std::size_t n = 0;
    for (const auto& record : capture.records()) n += record.text == text;
    return n;
}

TEST(FfmpegLogBridge, MapsFfmpegLevelsAndDropsThoseBelowFfmpegsLevel) {
    const Ffmpeg_log_bridge bridge("test", AV_LOG_TRACE);
    Log_capture capture;
    struct {
        int level;
        Severity severity;
    } cases[] = {
        {AV_LOG_TRACE, Severity::Debug}, {AV_LOG_DEBUG, Severity::Debug}, {AV_LOG_VERBOSE, Severity::Debug},
        {AV_LOG_INFO, Severity::Info},   {AV_LOG_WARNING, Severity::Warning},
        {20, Severity::Error},  // between warning and error: the more severe
        {AV_LOG_ERROR, Severity::Error}, {AV_LOG_FATAL, Severity::Fatal}, {AV_LOG_PANIC, Severity::Fatal},
        {AV_LOG_QUIET, Severity::Fatal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // The level's number makes each text different; with one fixed text, later cases would be
        // dropped as repeats.
        av_log(nullptr, c.level, "level case %d\n", c.level);
        EXPECT_TRUE(logged(capture, c.severity, "FFmpeg: level case " + std::to_string(c.level) + "\n"));
    }

    // FFmpeg's level is global to the process, so the test sets it back to info at its end.
    av_log_set_level(AV_LOG_INFO);
    for (int level : {AV_LOG_VERBOSE, AV_LOG_DEBUG, AV_LOG_TRACE}) av_log(nullptr, level, "below the level\n");
    EXPECT_EQ(count(capture, "FFmpeg: below the level\n"), 0u);
    // Not remembered either: once FFmpeg's level lets it through, it is logged.
    av_log_set_level(AV_LOG_TRACE);
    av_log(nullptr, AV_LOG_VERBOSE, "below the level\n");
    EXPECT_EQ(count(capture, "FFmpeg: below the level\n"), 1u);
    av_log_set_level(AV_LOG_INFO);
}

TEST(FfmpegLogBridge, LogsARepeatOnlyAfterTenOtherLinesAndNeverTheIgnoredLine) {
    const Ffmpeg_log_bridge bridge("test", AV_LOG_INFO);
    Log_capture capture;
    const std::string repeated = "FFmpeg: repeated warning\n";
    av_log(nullptr, AV_LOG_WARNING, "repeated warning\n");
    av_log(nullptr, AV_LOG_WARNING, "repeated warning\n");
    // Nine other lines are one too few to forget the repeated one, so its third occurrence is
    // still dropped.
    for (int i = 0; i < 9; ++i) av_log(nullptr, AV_LOG_WARNING, "other line %d\n", i);
    av_log(nullptr, AV_LOG_WARNING, "repeated warning\n");
    EXPECT_EQ(count(capture, repeated), 1u);
    // This is the tenth other line, after which the warning is logged again. The dropped
    // occurrence just before does not renew its place: if it did, only one line would separate it
    // from the next, and the count would stay at 1.
    av_log(nullptr, AV_LOG_WARNING, "other line 9\n");
    av_log(nullptr, AV_LOG_WARNING, "repeated warning\n");
    EXPECT_EQ(count(capture, repeated), 2u);

    for (int level : {AV_LOG_ERROR, AV_LOG_WARNING, AV_LOG_INFO})
        av_log(nullptr, level, "deprecated pixel format used, make sure you did set range correctly\n");
    for (const auto& text : capture.texts()) EXPECT_EQ(text.find("deprecated pixel format"), std::string::npos);
}

TEST(FfmpegLogBridge, CutsLongLines) {
    const Ffmpeg_log_bridge bridge("test", AV_LOG_INFO);
    Log_capture capture;
    std::string first(5000, 'a');
    std::string second = first;
    // Both texts are equal once cut, so the second counts as a repeat of the first and one record
    // is left.
    second[2000] = 'b';  // differs only after the cut
    av_log(nullptr, AV_LOG_WARNING, "%s", first.c_str());
    av_log(nullptr, AV_LOG_WARNING, "%s", second.c_str());
    const auto texts = capture.texts();
    ASSERT_EQ(texts.size(), 1u);
    // Formatted texts end at 999 characters; the line itself at 1,023 bytes.
    EXPECT_EQ(texts[0], "FFmpeg: " + std::string(999 - 8, 'a'));
}

TEST(FfmpegLogBridge, TakesLinesFromManyThreadsAtOnce) {
    const Ffmpeg_log_bridge bridge("test", AV_LOG_INFO);
    Log_capture capture;
    constexpr int threads = 8;
    constexpr int lines = 200;
    std::vector<std::thread> loggers;
    for (int t = 0; t < threads; ++t)
        loggers.emplace_back([t] {
            for (int i = 0; i < lines; ++i) {
                // Thread and line number make all 8 * 200 = 1,600 texts distinct, so none may be
                // lost as a repeat. How often the shared line gets through depends on how the
                // threads interleave, hence only a lower bound for it.
                av_log(nullptr, AV_LOG_WARNING, "thread %d line %d\n", t, i);
                av_log(nullptr, AV_LOG_WARNING, "shared line\n");
            }
        });
    for (auto& logger : loggers) logger.join();
    std::size_t own = 0;
    for (const auto& text : capture.texts()) own += text.starts_with("FFmpeg: thread ");
    EXPECT_EQ(own, static_cast<std::size_t>(threads * lines));
    EXPECT_GE(count(capture, "FFmpeg: shared line\n"), 1u);
}

} // namespace
} // namespace tavin::gui::media
