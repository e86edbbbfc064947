/*
 * Runs one play as two threads joined by a bounded packet queue. The demuxing thread opens the
 * input and the decoder, starts the decoding thread and fills the queue; the decoding thread
 * empties it, and deliver paces, converts and hands over the frames. What both threads share sits
 * in a Session, which lives from play until stop has joined them. The end of the stream travels as
 * a flag behind the queued packets, so the decoder is drained before the play counts as finished.
 * Stopping abandons whatever is still queued.
 */
#include "tavin/gui/media/media_player.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "tavin/core/text.h"
#include "tavin/gui/media/detail/av_pointers.h"
#include "tavin/gui/media/ffmpeg_error.h"
#include "tavin/gui/media/media_io.h"
#include "tavin/gui/media/video_frame.h"
#include "tavin/gui/media/video_frame_converter.h"
#include "tavin/gui/media/video_renderer.h"
#include "tavin/log/entry.h"

namespace tavin::gui::media {

namespace {

using Clock = std::chrono::steady_clock;

const char* const software_decoder = "FFmpeg";
// Packets between demuxing and decoding when the owner does not choose.
constexpr std::size_t automatic_buffer = 32;
// Pacing that would wait longer than this, or lags further behind, starts
// over from the frame at hand (a live stream that stalled or jumped).
constexpr std::chrono::seconds pacing_slack{1};

std::atomic<bool> logging_on{false};

void debug_line(const Text& text) {
    // Relaxed is enough: the flag stands alone and publishes no other data.
    if (logging_on.load(std::memory_order_relaxed))
        log::Entry(log::Severity::Debug).write(prefix_message(Text("Media player"), text));
}

void warning_line(const Text& text) {
    log::Entry(log::Severity::Warning).write(prefix_message(Text("Media player"), text));
}

using detail::Codec_context_ptr;
using detail::Format_context_ptr;
using detail::Frame_ptr;
using detail::Packet_ptr;

// Owns the options while avformat_open_input replaces them, through `get`, with the entries it did
// not use; the destructor frees whichever dictionary is left.
class Dictionary {
public:
    explicit Dictionary(const std::map<std::string, std::string>& entries) {
        for (const auto& [key, value] : entries)
            check_ffmpeg(av_dict_set(&dictionary_, key.c_str(), value.c_str(), 0), "Cannot set a format option");
    }
    ~Dictionary() { av_dict_free(&dictionary_); }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    AVDictionary** get() noexcept { return &dictionary_; }

private:
    AVDictionary* dictionary_ = nullptr;
};

// The known names of the priority list in order, the software decoder last.
std::vector<std::string> decoder_order(const std::vector<std::string>& priority) {
    std::vector<std::string> order;
    for (const auto& name : priority) {
        const auto& known = Media_player::known_decoders();
        // Skipped wherever the list names it, because it is appended once at the end: {"CUDA",
        // "FFmpeg"} gives {"FFmpeg"}.
        if (name == software_decoder) continue;
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            debug_line(format(Text::format("Skipping unknown video decoder '%s'."), name));
            continue;
        }
        if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
    }
    order.push_back(software_decoder);
    return order;
}

// The demuxer a whitelist of one name allows: used without probing, since
// demuxers of raw streams (raw video above all) cannot be found by a probe.
const AVInputFormat* only_demuxer(const std::map<std::string, std::string>& options) {
    const auto whitelist = options.find("format_whitelist");
    // With no whitelist or several names ("h264,hevc") there is no single choice, and the null
    // result makes FFmpeg probe the input.
    if (whitelist == options.end() || whitelist->second.find(',') != std::string::npos) return nullptr;
    return av_find_input_format(whitelist->second.c_str());
}

// The codec of a live input that comes in whole units: the one the single
// whitelisted demuxer is named after. Raw video stays with its demuxer,
// which reads the frame size and pixel format from its options and cuts
// the stream at frame sizes without waiting.
AVCodecID unit_codec(const std::map<std::string, std::string>& options) {
    const auto whitelist = options.find("format_whitelist");
    if (whitelist == options.end() || whitelist->second.find(',') != std::string::npos) return AV_CODEC_ID_NONE;
    // "h264" names both a demuxer and a codec, so its units can go straight to the decoder;
    // "mpegts" names no codec and yields AV_CODEC_ID_NONE, which keeps the demuxer.
    const AVCodecDescriptor* codec = avcodec_descriptor_get_by_name(whitelist->second.c_str());
    if (codec == nullptr || codec->type != AVMEDIA_TYPE_VIDEO || codec->id == AV_CODEC_ID_RAWVIDEO)
        return AV_CODEC_ID_NONE;
    return codec->id;
}

} // namespace

void set_player_logging(bool on) { logging_on.store(on); }
bool player_logging() { return logging_on.load(); }

// What one play owns: FFmpeg's contexts, the packet queue between the two
// threads, the pacing state and the decoding thread.
struct Media_player::Session {
    std::mutex mutex;  // guards queue, end
    // One condition serves both directions: room in the queue, a new packet, the end and stopping.
    // Waiters therefore check their own predicate, and notifiers use notify_all.
    std::condition_variable changed;
    std::deque<Packet_ptr> queue;
    std::size_t capacity = automatic_buffer;
    bool end = false;  // the demuxer adds no more packets
    // Atomic because FFmpeg's interrupt callback and the loops read it without the mutex.
    std::atomic<bool> stopping{false};

    // The order matters: members are destroyed in reverse, so the format context, which reads
    // through `avio` but does not own it, goes before it.
    Avio_context_ptr avio;
    Format_context_ptr format;
    Codec_context_ptr codec;
    AVRational time_base{0, 1};
    std::thread decode_thread;

    // Pacing, decoding thread only.
    Clock::time_point base;
    double base_seconds = 0;
    // The initial -1 equals no real rate, since set_frame_rate stores nothing below 0; the first
    // frame therefore sets the base.
    double paced_rate = -1;  // the rate `base` belongs to; 0 for presentation times
    std::uint64_t paced_count = 0;
    Clock::time_point shown;  // when a frame last went to the renderer
    Video_frame_converter converter;

    // Waits for room; false when stopping.
    bool enqueue(Packet_ptr packet) {
        std::unique_lock lock(mutex);
        // Blocks the demuxer while the queue is full, which bounds the memory held and slows
        // reading to the pace of decoding.
        changed.wait(lock, [&] { return stopping || queue.size() < capacity; });
        if (stopping) return false;
        queue.push_back(std::move(packet));
        changed.notify_all();
        return true;
    }

    // FFmpeg polls this during its own blocking work, and 1 makes it give up. It cannot break into
    // a Media_io read that is already blocked.
    static int interrupted(void* opaque) { return static_cast<Session*>(opaque)->stopping.load() ? 1 : 0; }
};

const std::vector<std::string>& Media_player::known_decoders() {
    static const std::vector<std::string> names = {software_decoder};
    return names;
}

Media_player::Media_player() = default;

Media_player::~Media_player() { stop(); }

void Media_player::set_input(Media_io* input) { input_ = input; }

void Media_player::set_renderer(Video_renderer* renderer) {
    std::unique_lock lock(renderer_mutex_);
    // Once this returns, the previous renderer is no longer in use and may be destroyed. It must
    // not be called from within a renderer's `receive`, since that would wait for its own delivery
    // to end.
    delivered_.wait(lock, [&] { return !delivering_; });
    renderer_ = renderer;
}

void Media_player::clear_video_renderers() { set_renderer(nullptr); }

Video_renderer* Media_player::renderer() const {
    std::lock_guard lock(renderer_mutex_);
    return renderer_;
}

void Media_player::set_buffer_value(std::int64_t packets) { buffer_value_ = packets; }

void Media_player::set_video_decoder_priority(std::vector<std::string> names) { decoder_priority_ = std::move(names); }

void Media_player::set_options_for_format(std::map<std::string, std::string> options) {
    format_options_ = std::move(options);
}

// Zero, negative values and NaN all become 0. The decoding thread reads the rate for each frame,
// so a change takes effect with the next one.
void Media_player::set_frame_rate(double rate) { frame_rate_.store(rate > 0 ? rate : 0); }

std::string Media_player::decoder_name() const {
    std::lock_guard lock(decoder_mutex_);
    return decoder_name_;
}

void Media_player::play() {
    // A play that reached its end still holds its session, so `stop` must come before another
    // `play`. The frame counters run on from one play to the next.
    if (session_) return;
    session_ = std::make_unique<Session>();
    if (buffer_value_ > 0) session_->capacity = static_cast<std::size_t>(buffer_value_);
    // Cleared before the thread starts; afterwards it could overwrite the mark of a play that
    // failed at once.
    finished_ = false;
    demux_thread_ = std::thread([this, &session = *session_] { demux(session); });
}

void Media_player::stop() {
    if (!session_) return;
    {
        // Set under the mutex so that a thread between testing its predicate and going to sleep
        // cannot miss the wake-up.
        std::lock_guard lock(session_->mutex);
        session_->stopping = true;
    }
    session_->changed.notify_all();
    // The demuxing thread goes first because it is the one that creates decode_thread; only after
    // this join is it certain whether there is one to join.
    demux_thread_.join();
    if (session_->decode_thread.joinable()) session_->decode_thread.join();
    session_.reset();
    finished_ = true;
}

void Media_player::demux(Session& session) {
    try {
        if (input_ == nullptr) throw Exception("tavin::gui::media", Text::format("No input to play."));
        if (const AVCodecID codec = live_ && input_->has_units() ? unit_codec(format_options_) : AV_CODEC_ID_NONE;
            codec != AV_CODEC_ID_NONE) {
            read_units(session, codec);
            return end_demuxing(session);
        }
        session.avio = make_avio_context(*input_);
        AVFormatContext* context = avformat_alloc_context();
        if (context == nullptr) throw std::bad_alloc();
        context->pb = session.avio.get();
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        context->interrupt_callback = {&Session::interrupted, &session};
        Dictionary options(format_options_);
        // On failure FFmpeg frees the context itself.
        check_ffmpeg(avformat_open_input(&context, nullptr, only_demuxer(format_options_), options.get()),
                     "Cannot open the input");
        // Owned by the session only from here on, because a failed open has already freed the
        // context.
        session.format.reset(context);
        check_ffmpeg(avformat_find_stream_info(context, nullptr), "Cannot find the stream's parameters");
        const int stream_index = check_ffmpeg(av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
                                              "Cannot find a video stream");
        const AVStream& stream = *context->streams[stream_index];
        session.time_base = stream.time_base;

        // The decoder is in place before its thread starts, so `decode` can use session.codec
        // without a lock.
        open_decoder(session, stream.codecpar->codec_id, stream.codecpar);
        session.decode_thread = std::thread([this, &session] { decode(session); });

        for (;;) {
            Packet_ptr packet(av_packet_alloc());
            if (!packet) throw std::bad_alloc();
            const int read = av_read_frame(context, packet.get());
            if (read < 0) {
                // A plain end of stream is silent, and so are the errors that stopping itself
                // causes.
                if (read != AVERROR_EOF && !session.stopping) debug_line(Text(Ffmpeg_error("Reading ended", read).what()));
                break;
            }
            if (packet->stream_index != stream_index) continue;
            if (!session.enqueue(std::move(packet))) break;
        }
    } catch (const std::exception& error) {
        if (!session.stopping) warning_line(Text(error.what()));
    }
    // Reached after failures too: a decoding thread already running would otherwise wait for
    // packets for ever.
    end_demuxing(session);
}

void Media_player::read_units(Session& session, int codec) {
    try {
        // No container describes the stream here, so the decoder is opened without parameters and
        // has to learn them from the units.
        open_decoder(session, static_cast<AVCodecID>(codec), nullptr);
        session.decode_thread = std::thread([this, &session] { decode(session); });
        std::string unit;
        while (!session.stopping && input_->read_unit(unit)) {
            if (unit.empty()) continue;
            Packet_ptr packet(av_packet_alloc());
            if (!packet) throw std::bad_alloc();
            // Padded as the decoder's readers need.
            check_ffmpeg(av_new_packet(packet.get(), static_cast<int>(unit.size())), "Cannot make a packet");
            std::copy(unit.begin(), unit.end(), packet->data);
            if (!session.enqueue(std::move(packet))) break;
        }
    } catch (const std::exception& error) {
        if (!session.stopping) warning_line(Text(error.what()));
    }
}

void Media_player::end_demuxing(Session& session) {
    {
        std::lock_guard lock(session.mutex);
        session.end = true;
    }
    session.changed.notify_all();
    // With a decoding thread, that thread sets the mark after the last frame; if none was started,
    // nobody else would.
    if (!session.decode_thread.joinable()) finished_ = true;
}

void Media_player::open_decoder(Session& session, int codec_id, const AVCodecParameters* parameters) {
    const auto id = static_cast<AVCodecID>(codec_id);
    for (const auto& name : decoder_order(decoder_priority_)) {
        const AVCodec* codec = avcodec_find_decoder(id);
        if (codec == nullptr) continue;
        Codec_context_ptr decoder(avcodec_alloc_context3(codec));
        if (!decoder) throw std::bad_alloc();
        if (parameters != nullptr)
            check_ffmpeg(avcodec_parameters_to_context(decoder.get(), parameters), "Cannot set up the decoder");
        decoder->pkt_timebase = session.time_base;
        decoder->thread_count = 0;  // as many as FFmpeg finds useful
        // Frame threads hold back a frame per thread: live, only slices.
        if (live_) decoder->thread_type = FF_THREAD_SLICE;
        const int opened = avcodec_open2(decoder.get(), codec, nullptr);
        if (opened < 0) {
            debug_line(format(Text::format("Decoder %s cannot open %s."), name, codec->name));
            continue;
        }
        session.codec = std::move(decoder);
        // The lock ends with the loop body, before the decoder_name() call below takes the same
        // mutex.
        std::lock_guard lock(decoder_mutex_);
        decoder_name_ = name;
        break;
    }
    // Reached with no codec both when FFmpeg has no decoder for the id and when those tried did
    // not open.
    if (!session.codec)
        throw Exception("tavin::gui::media",
                        format(Text::format("No decoder for the codec %s."), avcodec_get_name(id)));
    debug_line(format(Text::format("Playing %s with decoder %s."), session.codec->codec->name, decoder_name()));
}

void Media_player::decode(Session& session) {
    try {
        Frame_ptr decoded(av_frame_alloc());
        if (!decoded) throw std::bad_alloc();
        bool draining = false;
        while (!draining) {
            Packet_ptr packet;
            {
                std::unique_lock lock(session.mutex);
                session.changed.wait(lock, [&] { return session.stopping || session.end || !session.queue.empty(); });
                // Stopping wins over queued packets, which are left for the session's destructor;
                // `stop` sets finished_ itself.
                if (session.stopping) return;
                // `end` alone does not finish the loop: packets still queued are taken first, and
                // only an empty queue leaves `packet` null.
                if (!session.queue.empty()) {
                    packet = std::move(session.queue.front());
                    session.queue.pop_front();
                }
            }
            session.changed.notify_all();  // room for the demuxer
            draining = !packet;
            // A null packet switches the decoder to draining, and the loop below then collects the
            // frames it was still holding.
            const int sent = avcodec_send_packet(session.codec.get(), packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
                debug_line(Text(Ffmpeg_error("A packet did not decode", sent).what()));
            // Live: the newest frame of those this packet gave.
            std::optional<Video_frame> newest;
            // Emptied after each packet, so that the decoder has room to accept the next one.
            while (!session.stopping && avcodec_receive_frame(session.codec.get(), decoded.get()) == 0) {
                ++frames_decoded_;
                AVFrame* moved = av_frame_alloc();
                if (moved == nullptr) throw std::bad_alloc();
                // Moves the picture into a frame of its own and leaves `decoded` blank for the
                // next receive.
                av_frame_move_ref(moved, decoded.get());
                auto frame = Video_frame::adopt(moved);
                // With a time base of 1/90000, a timestamp of 3600 becomes 0.04 seconds.
                if (moved->best_effort_timestamp != AV_NOPTS_VALUE)
                    frame.seconds = static_cast<double>(moved->best_effort_timestamp) * av_q2d(session.time_base);
                if (!live_) {
                    deliver(session, std::move(frame));
                    continue;
                }
                // Three frames from one packet count two as dropped and keep the third.
                if (newest) ++frames_dropped_;
                newest = std::move(frame);
            }
            if (newest && !session.stopping) {
                // While draining, no newer packet can follow, so the last picture is shown and not
                // tested.
                if (!draining && stale(session))
                    ++frames_dropped_;
                else
                    deliver(session, std::move(*newest));
            }
        }
    } catch (const std::exception& error) {
        warning_line(Text(error.what()));
    }
    finished_ = true;
}

bool Media_player::stale(Session& session) {
    // With a packet waiting, a picture shown 40 ms ago lets this frame be dropped; at 120 ms the
    // frame is shown regardless.
    if (Clock::now() - session.shown >= live_hold) return false;
    std::lock_guard lock(session.mutex);
    return !session.queue.empty();
}

void Media_player::deliver(Session& session, Video_frame frame) {
    const double rate = live_ ? 0 : frame_rate_.load();
    const auto now = Clock::now();
    auto restart = [&] {
        session.base = now;
        session.base_seconds = frame.seconds;
        session.paced_rate = rate;
        session.paced_count = 0;
    };
    // A new rate counts from the current frame; measured from the old base, the frames already
    // shown would shift the schedule.
    if (session.paced_rate != rate) restart();
    Clock::time_point due = now;
    if (live_) {
        // Shown as it comes.
    } else if (rate > 0) {
        // At 25 frames per second the frames fall due 0, 40 and 80 ms after the base. Counting
        // from the base keeps rounding and late frames from adding up.
        due = session.base + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(static_cast<double>(session.paced_count) / rate));
    } else if (frame.seconds >= 0) {
        // A base frame at 12.00 s makes the frame at 12.04 s due 40 ms after the base; a negative
        // time leaves the frame due now.
        due = session.base + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(frame.seconds - session.base_seconds));
    }
    // A frame due 3 s ahead or 3 s late is shown now and becomes the new base; one 0.5 s late is
    // shown now, but the base stays, so later frames catch up.
    if (due > now + pacing_slack || due + pacing_slack < now) {
        restart();
        due = now;
    }
    ++session.paced_count;
    if (due > now) {
        std::unique_lock lock(session.mutex);
        // The demuxer's notifications wake this too; the predicate lets only the due time or
        // stopping end the wait.
        session.changed.wait_until(lock, due, [&] { return session.stopping.load(); });
        if (session.stopping) return;
    }

    Video_renderer* renderer = nullptr;
    {
        std::lock_guard lock(renderer_mutex_);
        renderer = renderer_;
        // The flag stands in for the mutex during conversion and `receive`, so renderer() does not
        // block meanwhile while set_renderer still waits.
        delivering_ = renderer != nullptr;
    }
    if (renderer == nullptr) return;
    try {
        renderer->receive(session.converter.convert(frame, renderer->target_pixel_format(frame.pixel_format())));
        ++frames_rendered_;
        session.shown = Clock::now();
    } catch (const std::exception& error) {
        // A frame that fails to convert or show is not counted as rendered, and playing goes on
        // with the next. Catching here also ensures that delivering_ is cleared below.
        warning_line(Text(error.what()));
    }
    {
        std::lock_guard lock(renderer_mutex_);
        delivering_ = false;
    }
    delivered_.notify_all();
}

} // namespace tavin::gui::media
