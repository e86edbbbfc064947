/*
 * Plays a video file into a renderer item, with the GUI thread giving orders and one worker thread
 * per load doing the work. The public methods change the shared commands under the mutex and wake
 * the worker, which opens the file, then loops: wait for an order, serve a seek first, else decode
 * one frame, hold it until it is due and show it. State, position, duration and errors belong to
 * the GUI thread, so the worker changes them only through queued calls. A worker must be joined by
 * unload before load may start the next.
 */
#include "tavin/gui/media/clip_player.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QMetaObject>

#include "tavin/core/text.h"
#include "tavin/gui/media/detail/av_pointers.h"
#include "tavin/gui/media/ffmpeg_error.h"
#include "tavin/gui/media/video_frame.h"
#include "tavin/gui/media/video_frame_converter.h"
#include "tavin/log/entry.h"

namespace tavin::gui::media {

namespace {

using Clock = std::chrono::steady_clock;

using detail::Codec_context_ptr;
using detail::Format_context_ptr;
using detail::Frame_ptr;
using detail::Packet_ptr;

// Why a file could not be played, for `error`.
struct Clip_error {
    Clip_player::Error kind;
    QString text;
};

// The demuxer and decoder of one file, worker thread only.
class Clip_decoder {
public:
    explicit Clip_decoder(const std::string& path) {
        AVFormatContext* opened = nullptr;
        // On failure FFmpeg frees the context itself, so throwing here leaks nothing. A missing or
        // forbidden file becomes a ResourceError, any other failure a FormatError.
        const int result = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
        if (result < 0)
            throw Clip_error{result == AVERROR(ENOENT) || result == AVERROR(EACCES) ? Clip_player::ResourceError
                                                                                    : Clip_player::FormatError,
                             QString::fromUtf8(Ffmpeg_error("Cannot open the clip", result).what())};
        // Owned from here on, before the first check that can throw, so a constructor that fails
        // later still closes the file.
        format_.reset(opened);
        check(avformat_find_stream_info(opened, nullptr), "Cannot find the clip's streams");
        index_ = check(av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0), "The clip has no video");
        const AVStream& stream = *opened->streams[index_];
        time_base_ = stream.time_base;
        // Streams need not begin at zero; this offset is subtracted from stamps in next() and
        // added to targets in seek(), so callers count from the clip's start.
        start_ = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
        const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
        if (codec == nullptr) throw Clip_error{Clip_player::FormatError, "No decoder for the clip's video"};
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_) throw std::bad_alloc();
        check(avcodec_parameters_to_context(codec_.get(), stream.codecpar), "Cannot set up the decoder");
        codec_->pkt_timebase = stream.time_base;
        check(avcodec_open2(codec_.get(), codec, nullptr), "Cannot open the decoder");
        packet_.reset(av_packet_alloc());
        if (!packet_) throw std::bad_alloc();
        // The container's duration is in microseconds, so 12,500,000 gives 12,500 ms. Failing
        // that, the stream's own is rescaled: 450,000 ticks of 1/90000 s give 5,000 ms. With
        // neither it stays 0, which the player treats as unknown.
        if (opened->duration != AV_NOPTS_VALUE) duration_ms_ = opened->duration / 1000;
        else if (stream.duration != AV_NOPTS_VALUE)
            duration_ms_ = av_rescale_q(stream.duration, stream.time_base, AVRational{1, 1000});
    }

    std::int64_t duration_ms() const noexcept { return duration_ms_; }

    // The next frame; none at the end. Throws Clip_error for data that
    // does not read or decode.
    std::optional<Video_frame> next() {
        // Asks the decoder for a frame first and feeds it a packet only when it wants more input,
        // since one packet may yield no frame or several.
        for (;;) {
            Frame_ptr frame(av_frame_alloc());
            if (!frame) throw std::bad_alloc();
            const int received = avcodec_receive_frame(codec_.get(), frame.get());
            if (received == 0) {
                auto result = Video_frame::adopt(frame.release());
                const std::int64_t stamp = result.handle()->best_effort_timestamp;
                // Stamp 93,000 with a start of 3,000 and a time base of 1/90000 gives 1.0 s. A
                // frame without a stamp skips this.
                if (stamp != AV_NOPTS_VALUE) result.seconds = static_cast<double>(stamp - start_) * av_q2d(time_base_);
                return result;
            }
            if (received == AVERROR_EOF) return std::nullopt;
            if (received != AVERROR(EAGAIN)) check(received, "The clip's video does not decode");
            // The decoder has already been told that no input follows, so wanting more means the
            // end; reading on would be pointless.
            if (draining_) return std::nullopt;
            const int read = av_read_frame(format_.get(), packet_.get());
            if (read == AVERROR_EOF) {
                draining_ = true;
                // A null packet starts draining: the decoder then gives out the frames it still
                // holds back for reordering, and the loop collects them before reporting the end.
                avcodec_send_packet(codec_.get(), nullptr);
                continue;
            }
            check(read, "The clip does not read");
            if (packet_->stream_index == index_) {
                const int sent = avcodec_send_packet(codec_.get(), packet_.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) check(sent, "The clip's video does not decode");
            }
            // The one packet is reused for each read, so its data must be released first, also
            // when it belonged to another stream.
            av_packet_unref(packet_.get());
        }
    }

    // Decodes from the key frame before the time on; the first frame at or
    // after it (or the last one).
    std::optional<Video_frame> seek(std::int64_t ms) {
        // For 2,000 ms, a time base of 1/90000 and a start of 3,000 the target is 183,000. The
        // backward flag lands on a key frame at or before it, where decoding can begin.
        const std::int64_t target = start_ + av_rescale_q(ms, AVRational{1, 1000}, time_base_);
        check(av_seek_frame(format_.get(), index_, target, AVSEEK_FLAG_BACKWARD), "Cannot seek in the clip");
        // Frames buffered from the old position would otherwise come out first, and a drained
        // decoder takes no new packets until it is flushed.
        avcodec_flush_buffers(codec_.get());
        draining_ = false;
        std::optional<Video_frame> last;
        while (auto frame = next()) {
            // Read before the move below, which leaves `frame` without its picture. A frame
            // without a stamp ends the search, as it cannot be compared with the target.
            const std::int64_t stamp = frame->handle()->best_effort_timestamp;
            last = std::move(frame);
            if (stamp == AV_NOPTS_VALUE || stamp >= target) break;
        }
        return last;
    }

private:
    // Passes results that are not negative through, so the stream index can be taken straight from
    // the call.
    static int check(int result, const char* what) {
        if (result < 0) throw Clip_error{Clip_player::FormatError, QString::fromUtf8(Ffmpeg_error(what, result).what())};
        return result;
    }

    Format_context_ptr format_;
    Codec_context_ptr codec_;
    Packet_ptr packet_;
    int index_ = -1;
    AVRational time_base_{0, 1};
    std::int64_t start_ = 0;
    std::int64_t duration_ms_ = 0;
    // Set once the null packet is sent; only a seek clears it, so next() keeps returning nothing
    // after the end.
    bool draining_ = false;
};

// Rounds to the nearest millisecond, 0.0417 s to 42, and lifts times before the clip's start to 0.
qint64 milliseconds(const Video_frame& frame) { return frame.seconds < 0 ? 0 : std::llround(frame.seconds * 1000); }

} // namespace

Clip_player::Clip_player(QQuickItem* parent) : Video_renderer_item(parent) {}

// The worker uses this object's members, so it must be joined before they are destroyed.
Clip_player::~Clip_player() { unload(); }

// The old worker is stopped before the source changes. Without autoLoad the new file is opened by
// the first play or seek.
void Clip_player::setSource(const QUrl& source) {
    if (source == source_) return;
    unload();
    source_ = source;
    Q_EMIT sourceChanged();
    if (auto_load_ && !source_.isEmpty()) load();
}

// Switching on opens a source that is still waiting; switching off leaves an opened one alone.
void Clip_player::setAutoLoad(bool on) {
    if (on == auto_load_) return;
    auto_load_ = on;
    Q_EMIT autoLoadChanged();
    if (auto_load_ && !loaded_ && !source_.isEmpty()) load();
}

void Clip_player::setMuted(bool on) {
    if (on == muted_) return;
    muted_ = on;
    Q_EMIT mutedChanged();
}

void Clip_player::setVideoCodecPriority(const QStringList& names) {
    if (names == codec_priority_) return;
    // FFmpeg's software decoder is the only one this player has.
    codec_priority_ = names;
    Q_EMIT videoCodecPriorityChanged();
}

// Does nothing while loaded_ is set, which it stays after a failure too: the same file is not
// tried again until unload has run.
void Clip_player::load() {
    if (loaded_) return;
    loaded_ = true;
    if (error_ != NoError) {
        error_ = NoError;
        error_string_.clear();
        Q_EMIT errorChanged();
    }
    {
        std::lock_guard lock(mutex_);
        // Clears the quit order left by unload, which would end the new worker at its first wait.
        // Nothing is shown until play or seek asks for it.
        commands_ = Commands{};
    }
    const std::string path = (source_.isLocalFile() ? source_.toLocalFile() : source_.toString()).toStdString();
    // loaded_ was false, so no earlier worker is still joinable; assigning over a joinable thread
    // would terminate the program. The path is copied, so the worker never touches source_.
    worker_ = std::thread([this, path] { work(path); });
}

// Blocks the calling thread until the worker reaches one of its two waits and sees the order to
// quit. Does no harm when nothing was loaded.
void Clip_player::unload() {
    {
        std::lock_guard lock(mutex_);
        commands_.quit = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    loaded_ = false;
    set_state(StoppedState);
    if (position_ != 0 || duration_ != 0) {
        position_ = duration_ = 0;
        Q_EMIT positionChanged();
        Q_EMIT durationChanged();
    }
}

// A frame's position is the time it starts, so the last one lies short of the duration. Hence the
// 100 ms of tolerance: with a duration of 5,000 and the last frame at 4,960, play begins again
// from 0.
void Clip_player::play() {
    if (source_.isEmpty()) return;
    load();
    if (error_ != NoError) return;
    {
        std::lock_guard lock(mutex_);
        // Played to the end: from the start again.
        if (state_ == StoppedState && duration_ > 0 && position_ >= duration_ - 100) commands_.seek = 0;
        commands_.playing = true;
    }
    wake_.notify_all();
    set_state(PlayingState);
}

void Clip_player::pause() {
    if (!loaded_ || error_ != NoError) return;
    {
        std::lock_guard lock(mutex_);
        commands_.playing = false;
    }
    wake_.notify_all();
    set_state(PausedState);
}

void Clip_player::seek(qint64 position) {
    if (source_.isEmpty()) return;
    load();
    {
        std::lock_guard lock(mutex_);
        // There is one slot, so a newer seek replaces one not yet served. While the duration is
        // unknown (0) only the lower bound applies. The playing order is untouched: a paused
        // player shows the frame and stays paused.
        commands_.seek = std::max<qint64>(0, duration_ > 0 ? std::min(position, duration_) : position);
    }
    wake_.notify_all();
}

void Clip_player::set_state(PlaybackState state) {
    if (state == state_) return;
    state_ = state;
    Q_EMIT playbackStateChanged();
}

void Clip_player::fail(Error error, const QString& text) {
    // The error is stored before the state changes, so a handler of playbackStateChanged can
    // already read it.
    error_ = error;
    error_string_ = text;
    set_state(StoppedState);
    Q_EMIT errorChanged();
}

// Runs on the worker thread until told to quit or until an exception ends it. The file is opened
// here too, so a slow one does not hold up the GUI.
void Clip_player::work(std::string path) {
    // Posted to the GUI thread; dropped once the player is gone (the
    // destructor joins this thread first anyway).
    auto post = [this](auto call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); };
    auto show = [this, post](const Video_frame& frame, Video_frame_converter& converter, bool sought) {
        receive(converter.convert(frame, target_pixel_format(frame.pixel_format())));
        post([this, ms = milliseconds(frame), sought] {
            // A frame shown as pause was asked for does not move a paused
            // player; only a seek does.
            if (ms == position_ || (!sought && state_ != PlayingState)) return;
            position_ = ms;
            Q_EMIT positionChanged();
        });
    };
    try {
        Clip_decoder decoder(path);
        post([this, ms = decoder.duration_ms()] {
            duration_ = ms;
            Q_EMIT durationChanged();
        });
        Video_frame_converter converter;
        std::optional<Video_frame> held;  // decoded, not shown yet
        // Whether base and base_seconds hold: the clock time at which the frame of that clip time
        // was due.
        bool paced = false;
        Clock::time_point base;
        double base_seconds = 0;
        bool at_end = false;
        for (;;) {
            std::optional<std::int64_t> seek_to;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return commands_.quit || commands_.seek || (commands_.playing && !at_end); });
                if (commands_.quit) return;
                // Taken out under the lock, so a seek that arrives while this one is decoding
                // stays for the next round.
                seek_to = std::exchange(commands_.seek, std::nullopt);
            }
            if (seek_to) {
                // The held frame belongs to the old position and must not be shown after the
                // sought one.
                held.reset();
                paced = false;
                at_end = false;
                if (auto frame = decoder.seek(*seek_to)) show(*frame, converter, true);
                // Queued after the new position, so a handler of seekFinished finds position
                // already updated.
                post([this] { Q_EMIT seekFinished(); });
                continue;
            }
            if (!held) held = decoder.next();
            if (!held) {
                // Keeps the wait above from waking for play orders until a seek has moved the
                // decoder away from the end.
                at_end = true;
                {
                    std::lock_guard lock(mutex_);
                    commands_.playing = false;
                }
                post([this] { set_state(StoppedState); });
                continue;
            }
            if (!paced) {
                // The first frame after a start, pause or seek is due at once and sets the base.
                // If it is at 2.00 s, the frame at 2.04 s is due 40 ms after it. Counting from the
                // base, not the previous frame, keeps small delays from adding up.
                base = Clock::now();
                base_seconds = held->seconds;
                paced = true;
            }
            const auto due = base + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(std::max(0.0, held->seconds - base_seconds)));
            {
                std::unique_lock lock(mutex_);
                // True means a new order came, false that the frame is due. After a pause the
                // frame stays held and is the first one shown on resuming.
                const bool interrupted = wake_.wait_until(
                    lock, due, [&] { return commands_.quit || commands_.seek.has_value() || !commands_.playing; });
                if (interrupted) {
                    // Paused or sought: the pacing starts over from here.
                    paced = false;
                    continue;
                }
            }
            show(*held, converter, false);
            held.reset();
        }
    } catch (const Clip_error& failure) {
        // Clip_error does not derive from std::exception, so it needs its own handler; an
        // exception that left the thread function would terminate the program.
        log::Entry(log::Severity::Warning)
            .write(prefix_message(Text("Clip_player"), Text(failure.text.toStdString())));
        post([this, failure] { fail(failure.kind, failure.text); });
    } catch (const std::exception& failure) {
        log::Entry(log::Severity::Warning).write(prefix_message(Text("Clip_player"), Text(failure.what())));
        post([this, text = QString::fromUtf8(failure.what())] { fail(FormatError, text); });
    }
}

} // namespace tavin::gui::media
