#pragma once
// tavin::gui::media::Clip_player: a small player of video files (the
// report's clips), drawn into itself: `source` (a file URL), `autoLoad`
// (open as soon as the source is set, else on `play`), `muted` (kept for
// the view; clips are shown without sound), `videoCodecPriority`,
// `backgroundColor` (the renderer item's), `position` and `duration` in
// ms, `playbackState`, `error` and `errorString`; `play`, `pause`, `seek`.
//
// A worker thread per opened file demuxes, decodes and paces the frames by
// their times and shows them; commands reach it under a mutex and wake it
// at once. Properties and signals on the GUI thread; the worker posts its
// news there.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include <QStringList>
#include <QUrl>

#include "tavin/gui/media/video_renderer_item.h"

namespace tavin::gui::media {

class Clip_player : public Video_renderer_item {
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool autoLoad READ autoLoad WRITE setAutoLoad NOTIFY autoLoadChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    Q_PROPERTY(QStringList videoCodecPriority READ videoCodecPriority WRITE setVideoCodecPriority NOTIFY
                   videoCodecPriorityChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(PlaybackState playbackState READ playbackState NOTIFY playbackStateChanged)
    Q_PROPERTY(Error error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorChanged)

public:
    enum PlaybackState { StoppedState = 0, PlayingState = 1, PausedState = 2 };
    Q_ENUM(PlaybackState)
    enum Error { NoError = 0, ResourceError = 1, FormatError = 2 };
    Q_ENUM(Error)

    explicit Clip_player(QQuickItem* parent = nullptr);
    // Stops and joins the worker.
    ~Clip_player() override;

    QUrl source() const { return source_; }
    void setSource(const QUrl& source);
    bool autoLoad() const { return auto_load_; }
    void setAutoLoad(bool on);
    bool muted() const { return muted_; }
    void setMuted(bool on);
    QStringList videoCodecPriority() const { return codec_priority_; }
    void setVideoCodecPriority(const QStringList& names);
    qint64 position() const { return position_; }
    qint64 duration() const { return duration_; }
    PlaybackState playbackState() const { return state_; }
    Error error() const { return error_; }
    QString errorString() const { return error_string_; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    // To the frame at the position (ms, clamped to the clip).
    Q_INVOKABLE void seek(qint64 position);

Q_SIGNALS:
    void sourceChanged();
    void autoLoadChanged();
    void mutedChanged();
    void videoCodecPriorityChanged();
    void positionChanged();
    void durationChanged();
    void playbackStateChanged();
    void errorChanged();
    // A seek has shown its frame.
    void seekFinished();

private:
    struct Commands {
        bool playing = false;
        std::optional<std::int64_t> seek;  // ms
        bool quit = false;
    };

    void load();
    void unload();
    void work(std::string path);
    void set_state(PlaybackState state);
    void fail(Error error, const QString& text);

    QUrl source_;
    bool auto_load_ = true;
    bool muted_ = false;
    QStringList codec_priority_;
    qint64 position_ = 0;
    qint64 duration_ = 0;
    PlaybackState state_ = StoppedState;
    Error error_ = NoError;
    QString error_string_;
    bool loaded_ = false;

    std::mutex mutex_;  // guards commands_
    std::condition_variable wake_;
    Commands commands_;
    std::thread worker_;
};

} // namespace tavin::gui::media
