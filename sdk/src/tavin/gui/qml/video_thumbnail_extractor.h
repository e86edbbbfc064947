#pragma once
// tavin::gui::qml::Video_thumbnail_extractor: the QML type
// "VideoThumbnailExtractor": writes one frame of a video file, at
// `timestamp` ms (1000 at first), to an image file whose suffix names the
// image format. One request at a time: `extract` refuses while one is
// pending; a saved frame or an error ends it, with `finished`. GUI thread.

#include <QObject>
#include <QUrl>

#include "tavin/gui/media/video_frame_extractor.h"

namespace tavin::gui::qml {

class Video_thumbnail_extractor : public QObject {
    Q_OBJECT
    Q_PROPERTY(int timestamp READ timestamp WRITE set_timestamp NOTIFY timestampChanged)
public:
    explicit Video_thumbnail_extractor(QObject* parent = nullptr);
    ~Video_thumbnail_extractor() override;

    int timestamp() const { return static_cast<int>(extractor_.position()); }
    void set_timestamp(int milliseconds) { extractor_.set_position(milliseconds); }

    Q_INVOKABLE bool extract(const QUrl& source, const QUrl& destination);
    bool pending() const { return !destination_.isEmpty(); }

Q_SIGNALS:
    void timestampChanged();
    // The pending request ended; whether its image file was written.
    void finished(bool saved);

private Q_SLOTS:
    void saveFrame(const tavin::gui::media::Video_frame& frame);

private:
    QUrl destination_;
    gui::media::Video_frame_extractor extractor_;
};

} // namespace tavin::gui::qml
