/*
 * Finds a still frame by seeking to a point before the wanted time and decoding forward until a
 * frame reaches it. `extract` stores a request under the mutex and wakes the worker; `work` takes
 * it, decodes outside the lock and queues the outcome back to the object's thread as a signal. The
 * stop flag ends both the worker's wait and a decoding in progress, and the destructor sets it
 * before joining. Scaling and the conversion to QImage are free functions that need no extractor.
 */
#include "tavin/gui/media/video_frame_extractor.h"

#include <cstring>
#include <memory>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QMetaObject>
#include <QUrl>

#include "tavin/core/exception.h"
#include "tavin/core/text.h"
#include "tavin/gui/media/detail/av_pointers.h"
#include "tavin/gui/media/ffmpeg_error.h"
#include "tavin/log/entry.h"

namespace tavin::gui::media {

namespace {

using detail::Codec_context_ptr;
using detail::Format_context_ptr;
using detail::Frame_ptr;
using detail::Packet_ptr;
struct Sws_freer {
    void operator()(SwsContext* context) const noexcept { sws_freeContext(context); }
};

[[noreturn]] void fail(const std::string& text) { throw Exception("tavin::gui::media", Text(text)); }

// FFmpeg polls this during blocking input and gives up when it returns 1. Without a flag it never
// interrupts.
int interrupted(void* opaque) {
    const auto* stopping = static_cast<const std::atomic<bool>*>(opaque);
    return stopping != nullptr && stopping->load() ? 1 : 0;
}

// A string that is no "file:" URL passes through unchanged.
QString local_path(const QString& source) {
    const QUrl url(source);
    return url.isLocalFile() ? url.toLocalFile() : source;
}

} // namespace

Video_frame extract_frame(const QString& path, std::int64_t position_ms, const std::atomic<bool>* stopping) {
    AVFormatContext* opened = avformat_alloc_context();
    if (opened == nullptr) throw std::bad_alloc();
    // Set before the open, so that a slow open can be stopped too; this is why the context is
    // allocated by hand.
    opened->interrupt_callback = {&interrupted, const_cast<std::atomic<bool>*>(stopping)};
    const std::string file = path.toStdString();
    // On failure FFmpeg frees the context itself.
    check_ffmpeg(avformat_open_input(&opened, file.c_str(), nullptr, nullptr), ("Cannot open " + file).c_str());
    // Ownership is taken only after the open has succeeded; a guard made earlier would free the
    // context a second time on failure.
    Format_context_ptr format(opened);
    check_ffmpeg(avformat_find_stream_info(opened, nullptr), "Cannot find the stream's parameters");
    const int index = check_ffmpeg(av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
                                   ("Cannot find a video stream in " + file).c_str());
    const AVStream& stream = *opened->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (codec == nullptr) fail("No decoder for " + file);
    Codec_context_ptr decoder(avcodec_alloc_context3(codec));
    if (!decoder) throw std::bad_alloc();
    check_ffmpeg(avcodec_parameters_to_context(decoder.get(), stream.codecpar), "Cannot set up the decoder");
    decoder->pkt_timebase = stream.time_base;
    check_ffmpeg(avcodec_open2(decoder.get(), codec, nullptr), "Cannot open the decoder");

    // The stream's own start counts as zero, as for ffmpeg -ss.
    const std::int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
    // The target is in the stream's own units. With a time base of 1/90000 and a start of 9000,
    // 2000 ms gives 9000 + 180000 = 189000.
    const std::int64_t target = start + av_rescale_q(position_ms, AVRational{1, 1000}, stream.time_base);
    // BACKWARD asks for a keyframe at or before the target, because decoding has to begin on one;
    // the frames in between are dropped below. A failed seek is no error here, as the comparison
    // with the target still applies to whatever is read next.
    if (position_ms > 0) av_seek_frame(opened, index, target, AVSEEK_FLAG_BACKWARD);

    Packet_ptr packet(av_packet_alloc());
    Frame_ptr frame(av_frame_alloc());
    if (!packet || !frame) throw std::bad_alloc();
    bool draining = false;
    for (;;) {
        if (!draining) {
            const int read = av_read_frame(opened, packet.get());
            if (read < 0) {
                draining = true;
                // The null packet puts the decoder into draining, so it hands out the frames it
                // still holds for reordering.
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                if (packet->stream_index == index) avcodec_send_packet(decoder.get(), packet.get());
                // Each packet read holds a reference, whichever stream it belongs to, and has to
                // drop it before the next read.
                av_packet_unref(packet.get());
            }
        }
        // A packet may yield no frame, one or several, so the decoder is emptied until it asks for
        // more input.
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN)) break;
            // End of file comes only after draining: no decoded frame reached the target.
            if (received == AVERROR_EOF) fail("No frame at " + std::to_string(position_ms) + " ms in " + file);
            check_ffmpeg(received, ("Cannot decode " + file).c_str());
            // With a target of 189000, a frame at 186000 is dropped and one at 189000 or 192000 is
            // taken. A frame without a timestamp cannot be compared and is taken as it comes.
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE && frame->best_effort_timestamp < target) {
                av_frame_unref(frame.get());
                continue;
            }
            auto result = Video_frame::adopt(frame.release());
            const auto* handle = result.handle();
            // Time counts from the stream's start: (189000 - 9000) / 90000 = 2 seconds. Without a
            // timestamp `seconds` keeps its -1.
            if (handle->best_effort_timestamp != AV_NOPTS_VALUE)
                result.seconds = static_cast<double>(handle->best_effort_timestamp - start) * av_q2d(stream.time_base);
            return result;
        }
        if (stopping != nullptr && stopping->load()) fail("Extraction stopped");
    }
}

Video_frame scale_frame(const Video_frame& frame, int pixel_format, int width, int height) {
    const AVFrame& source = *check_pointer(frame.handle());
    std::unique_ptr<SwsContext, Sws_freer> scaler(sws_getContext(
        source.width, source.height, static_cast<AVPixelFormat>(source.format), width, height,
        static_cast<AVPixelFormat>(pixel_format), SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler) throw Ffmpeg_error("Cannot scale the video frame", AVERROR(EINVAL));
    AVFrame* made = av_frame_alloc();
    if (made == nullptr) throw std::bad_alloc();
    auto result = Video_frame::adopt(made);
    made->format = pixel_format;
    made->width = width;
    made->height = height;
    check_ffmpeg(av_frame_get_buffer(made, 0), "Cannot allocate a video frame");
    check_ffmpeg(av_frame_copy_props(made, &source), "Cannot copy the video frame's properties");
    check_ffmpeg(sws_scale(scaler.get(), source.data, source.linesize, 0, source.height, made->data, made->linesize),
                 "Cannot scale the video frame");
    result.seconds = frame.seconds;
    return result;
}

QImage to_image(const Video_frame& frame, QSize size) {
    if (!frame.is_valid()) return {};
    // The default QSize is invalid, so leaving the size out lands here as well.
    if (!size.isValid() || size.isEmpty()) size = QSize(frame.width(), frame.height());
    // QImage's ARGB32 is BGRA in memory on little-endian machines.
    const auto scaled = scale_frame(frame, AV_PIX_FMT_BGRA, size.width(), size.height());
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull()) throw std::bad_alloc();
    // Copied row by row because either side may pad its rows: at a width of 101, 404 bytes are
    // copied whatever the two strides are.
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(image.scanLine(y), scaled.plane(0) + static_cast<std::ptrdiff_t>(y) * scaled.stride(0),
                    static_cast<std::size_t>(size.width()) * 4);
    return image;
}

Video_frame_extractor::Video_frame_extractor(QObject* parent) : QObject(parent) {
    // Registered so that a Video_frame can travel through queued signal connections; the static
    // makes it happen once.
    static const int registered = qRegisterMetaType<Video_frame>();
    (void)registered;
}

Video_frame_extractor::~Video_frame_extractor() {
    {
        // The flag changes under the lock, or the worker could test it, miss the notification and
        // sleep on, and the join would never end. The lock is released before the join because the
        // worker needs it to wake.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.reset();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void Video_frame_extractor::set_source(const QString& source) { source_ = source; }

void Video_frame_extractor::set_position(std::int64_t milliseconds) {
    if (milliseconds == position_) return;
    position_ = milliseconds;
    Q_EMIT position_changed();
}

void Video_frame_extractor::extract() {
    {
        std::lock_guard lock(mutex_);
        // The worker gets copies of the source and position, so later setter calls do not touch a
        // request already made.
        waiting_ = Request{local_path(source_), position_};
    }
    wake_.notify_all();
    // The thread starts with the first request and then stays. The request is stored beforehand,
    // so a worker that starts after the notification still finds it.
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
}

void Video_frame_extractor::work() {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_.load() || waiting_.has_value(); });
            // Stopping wins over a waiting request.
            if (stopping_) return;
            request = std::move(*waiting_);
            waiting_.reset();
        }
        try {
            auto frame = extract_frame(request.path, request.position, &stopping_);
            // Posted events of a destroyed extractor are dropped; the
            // destructor joins this thread first anyway.
            QMetaObject::invokeMethod(
                this, [this, frame] { Q_EMIT frame_extracted(frame); }, Qt::QueuedConnection);
        } catch (const std::exception& failure) {
            // Once stopping, a failure is the expected result of the interruption, so it is
            // neither logged nor signalled.
            if (stopping_) return;
            log::Entry(log::Severity::Warning)
                .write(prefix_message(Text("Video_frame_extractor"), Text(failure.what())));
            // The text is copied into the lambda, since `failure` is gone when the queued call
            // runs.
            QMetaObject::invokeMethod(
                this, [this, text = QString::fromUtf8(failure.what())] { Q_EMIT error(text); },
                Qt::QueuedConnection);
        }
    }
}

} // namespace tavin::gui::media
