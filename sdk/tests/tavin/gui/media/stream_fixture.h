#pragma once
// Streams for the media player's tests: payloads made by GStreamer, wrapped
// into base-type messages by Python's protobuf, and what the ffmpeg command
// line decodes from the same bytes (-f framemd5) as the oracle.
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tavin/gui/media/base_type_safe_idx_media_io.h"
#include "tavin/gui/media/video_renderer.h"

namespace tavin::gui::media::test {

struct Stream {
    std::vector<std::shared_ptr<Base_type_message>> messages;
    std::filesystem::path bytes;     // the payloads one after the other
    std::vector<std::string> md5s;   // ffmpeg's per decoded frame
};

// H.264 (byte stream, one access unit per message) of GStreamer's
// videotestsrc pattern; x264enc's own options may be added.
Stream make_h264_stream(const std::filesystem::path& dir, const std::string& pattern, int width, int height,
                        int frames, const std::string& x264_options = "");
// Raw frames, one per message; `gst_format` names GStreamer's format (I420,
// BGR), `schema_format` the schema's (YUV420P, BGR24), `ffmpeg_format`
// FFmpeg's (yuv420p, bgr24).
Stream make_raw_stream(const std::filesystem::path& dir, const std::string& gst_format,
                       const std::string& schema_format, const std::string& ffmpeg_format, int width, int height,
                       int frames);
// A base-type message with one data entry holding the bytes.
std::shared_ptr<Base_type_message> payload_message(const std::string& bytes, const std::string& stream = "0");

// The MD5 of a frame's picture packed without padding, as framemd5 writes.
std::string frame_md5(const Video_frame& frame);

// A renderer that keeps the MD5 and format of every frame it receives and
// shows the formats it is given (every format when none).
class Collecting_renderer : public Video_renderer {
public:
    explicit Collecting_renderer(std::set<int> formats = {}) : formats_(std::move(formats)) {}
    bool is_supported(int format) const override { return formats_.empty() || formats_.contains(format); }
    void receive(const Video_frame& frame) override;
    void set_out_aspect_ratio(double ratio) override { aspect = ratio; }
    void set_fill_mode(Fill_mode mode) override { fill = mode; }
    std::vector<std::string> md5s() const;
    std::vector<int> formats() const;

    double aspect = 0;
    Fill_mode fill = Fill_mode::preserve_aspect_crop;

private:
    std::set<int> formats_;
    mutable std::mutex mutex_;
    std::vector<std::string> md5s_;
    std::vector<int> received_formats_;
};

} // namespace tavin::gui::media::test
