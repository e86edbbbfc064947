#pragma once
// tavin::gui::media::Video_frame_extractor: takes one still frame out
// of a video file: the first frame whose time is at or after `position`
// (ms), as `ffmpeg -ss` picks it. `extract` asks for one; the frame comes
// back as `frame_extracted`, or the reason as `error`. Decoding runs on the
// extractor's own thread; both signals are emitted on the extractor's
// (GUI) thread. A request made while one is decoding waits; a newer one
// replaces a waiting one.
//
// GUI thread, except that the worker reads the request it was given.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>

#include "tavin/gui/media/video_frame.h"

namespace tavin::gui::media {

class Video_frame_extractor : public QObject {
    Q_OBJECT
public:
    explicit Video_frame_extractor(QObject* parent = nullptr);
    // Waits for a decoding in progress to end (it is asked to stop).
    ~Video_frame_extractor() override;

    // A local file path or a "file:" URL.
    QString source() const { return source_; }
    void set_source(const QString& source);
    std::int64_t position() const noexcept { return position_; }
    void set_position(std::int64_t milliseconds);

    void extract();

Q_SIGNALS:
    void position_changed();
    void frame_extracted(const tavin::gui::media::Video_frame& frame);
    void error(const QString& text);

private:
    struct Request {
        QString path;
        std::int64_t position = 0;
    };
    void work();

    QString source_;
    std::int64_t position_ = 0;

    std::mutex mutex_;  // guards the fields below
    std::condition_variable wake_;
    std::optional<Request> waiting_;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

// The frame decoded at the time (ms) or the reason it could not be.
// Throws Exception and Ffmpeg_error. Any thread.
Video_frame extract_frame(const QString& path, std::int64_t position_ms, const std::atomic<bool>* stopping = nullptr);
// The frame scaled to the size in the pixel format (a new frame). Throws
// Ffmpeg_error. Any thread.
Video_frame scale_frame(const Video_frame& frame, int pixel_format, int width, int height);
// A 32-bit ARGB image of the frame at its own size, or at the size given.
QImage to_image(const Video_frame& frame, QSize size = {});

} // namespace tavin::gui::media

Q_DECLARE_METATYPE(tavin::gui::media::Video_frame)
