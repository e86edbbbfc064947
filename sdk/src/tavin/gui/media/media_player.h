#pragma once
// tavin::gui::media::Media_player: plays one video stream from a media
// input into a renderer, over FFmpeg.
//
// Set up (input, renderer, buffer size, decoder priority, format options,
// frame rate, live), then `play`: a demuxing thread opens the input with
// avformat_open_input and the format options as its dictionary, picks the
// best video stream and its decoder, and reads packets into a bounded
// queue; a decoding thread decodes them, paces the frames (by the forced
// frame rate when one is set, else by their presentation times), converts
// each to a format the renderer shows and hands it over. `stop` ends both
// threads promptly once the input's blocking read has returned (close the
// input first).
//
// A live player whose input hands out whole units (Media_io::has_units)
// of a codec named by a single "format_whitelist" entry opens no demuxer:
// each unit goes to the decoder as one packet the moment it is read, where
// a raw-stream demuxer would hold each frame until the next one began (raw
// video keeps its demuxer, which cuts at frame sizes).
//
// A live player shows what arrives as soon as it is decoded and never
// falls behind the source: the decoder works frame by frame (no frame
// threads, which hold back as many frames as they have threads), a decoded
// frame is dropped when a newer packet already waits (counted in
// `frames_dropped`), and there is no pacing: the source's arrival is the
// pace, and pacing a backlog by a rate would only keep it. A picture older
// than `live_hold` is never replaced that way, so a decoder slower than
// the stream still shows something. Not live (the default), every frame is
// shown, paced.
//
// Decoders are tried by the names of the priority list; names the player
// does not know ("D3D11", "CUDA", empty ones) are skipped, and FFmpeg's
// software decoder ("FFmpeg") is always tried last.
//
// Set-up calls, play and stop: one thread at a time (the owner's). The
// frame rate may change while playing, from any thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVCodecParameters;

namespace tavin::gui::media {

class Media_io;
class Video_frame;
class Video_renderer;

// Process-wide switch of the players' diagnostic (Debug) lines; failures
// are logged either way. Any thread.
void set_player_logging(bool on);
bool player_logging();

class Media_player {
public:
    // How old the picture shown may get before a live player shows a frame
    // even though a newer packet waits.
    static constexpr std::chrono::milliseconds live_hold{100};

    // The decoder names the player knows, in no order.
    static const std::vector<std::string>& known_decoders();

    Media_player();
    // Stops.
    ~Media_player();
    Media_player(const Media_player&) = delete;
    Media_player& operator=(const Media_player&) = delete;

    // Borrowed: the input must outlive the playing.
    void set_input(Media_io* input);
    // Borrowed: renderers are used until cleared. Waits for a frame being
    // handed to a renderer.
    void set_renderer(Video_renderer* renderer);
    void clear_video_renderers();
    Video_renderer* renderer() const;
    // Packets buffered between demuxing and decoding; -1 or 0 chooses.
    void set_buffer_value(std::int64_t packets);
    void set_video_decoder_priority(std::vector<std::string> names);
    // Options of the demuxer that opens the input (avformat_open_input's
    // dictionary), such as "format_whitelist" or "video_size".
    void set_options_for_format(std::map<std::string, std::string> options);
    const std::map<std::string, std::string>& options_for_format() const { return format_options_; }
    // Frames per second to show; 0 or less paces by presentation times.
    void set_frame_rate(double rate);
    double frame_rate() const { return frame_rate_.load(); }
    // Whether the input is a live source (see above); set before `play`.
    void set_live(bool live) { live_ = live; }
    bool live() const { return live_; }
    std::int64_t buffer_value() const { return buffer_value_; }
    const std::vector<std::string>& video_decoder_priority() const { return decoder_priority_; }

    void play();
    void stop();
    // Whether the stream has ended (or failed) and every frame is handed on.
    bool is_finished() const { return finished_.load(); }
    std::uint64_t frames_decoded() const { return frames_decoded_.load(); }
    std::uint64_t frames_rendered() const { return frames_rendered_.load(); }
    // Decoded frames a live player did not show because a newer one came.
    std::uint64_t frames_dropped() const { return frames_dropped_.load(); }
    // The name of the decoder in use, empty before one is open.
    std::string decoder_name() const;

private:
    struct Session;
    void demux(Session& session);
    // Live, from an input in whole units: no demuxer, each unit one packet.
    void read_units(Session& session, int codec_id);
    void end_demuxing(Session& session);
    // The first decoder of the priority order that opens; throws when none.
    void open_decoder(Session& session, int codec_id, const AVCodecParameters* parameters);
    void decode(Session& session);
    void deliver(Session& session, Video_frame frame);
    // Whether a live player leaves this frame for a newer one.
    bool stale(Session& session);

    Media_io* input_ = nullptr;
    std::int64_t buffer_value_ = -1;
    std::vector<std::string> decoder_priority_;
    std::map<std::string, std::string> format_options_;
    std::atomic<double> frame_rate_{0};
    bool live_ = false;

    mutable std::mutex renderer_mutex_;  // guards renderer_, delivering_
    std::condition_variable delivered_;
    Video_renderer* renderer_ = nullptr;
    bool delivering_ = false;

    std::unique_ptr<Session> session_;
    std::thread demux_thread_;
    std::atomic<bool> finished_{false};
    std::atomic<std::uint64_t> frames_decoded_{0};
    std::atomic<std::uint64_t> frames_rendered_{0};
    std::atomic<std::uint64_t> frames_dropped_{0};
    mutable std::mutex decoder_mutex_;  // guards decoder_name_
    std::string decoder_name_;
};

} // namespace tavin::gui::media
