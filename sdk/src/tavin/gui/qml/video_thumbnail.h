#pragma once
// tavin::gui::qml::Video_thumbnail: the QML type "VideoThumbnail": shows
// one still frame of a video file (`file`) at `timestamp` ms. Setting a new
// file starts an extraction; the frame is shown as it comes, converted on
// the CPU to RGB at the item's size when the item does not draw through
// OpenGL and cannot show the frame's format. GUI thread.

#include <QUrl>

#include "tavin/gui/media/video_frame_extractor.h"
#include "tavin/gui/media/video_renderer_item.h"

namespace tavin::gui::qml {

class Video_thumbnail : public gui::media::Video_renderer_item {
    Q_OBJECT
    Q_PROPERTY(int timestamp READ timestamp WRITE set_timestamp NOTIFY timestampChanged)
    Q_PROPERTY(QUrl file READ file WRITE set_file NOTIFY fileChanged)
public:
    explicit Video_thumbnail(QQuickItem* parent = nullptr);
    ~Video_thumbnail() override;

    int timestamp() const { return static_cast<int>(extractor_.position()); }
    void set_timestamp(int milliseconds) { extractor_.set_position(milliseconds); }
    QUrl file() const { return file_; }
    void set_file(const QUrl& file);

    // Extractions asked for so far.
    int extractions() const noexcept { return extractions_; }

Q_SIGNALS:
    void timestampChanged();
    void fileChanged();
    void frameShown();

private Q_SLOTS:
    void displayFrame(const tavin::gui::media::Video_frame& frame);

private:
    QUrl file_;
    gui::media::Video_frame_extractor extractor_;
    int extractions_ = 0;
};

} // namespace tavin::gui::qml
