#pragma once
// tavin::gui::media::Video_renderer_item: a Qt Quick item that shows
// the frames a media player hands it. The newest frame waits under a mutex
// until the render thread uploads its planes into textures; YUV frames are
// turned into RGB by a shader, so the player converts nothing for them.
// Frames that arrive faster than the window draws replace the one
// waiting (framesDrawn counts those drawn).
//
// Properties: `opengl` (true: YUV 4:2:0 and packed RGB are shown as they
// are; false: only packed RGB, the player converts on the CPU),
// `fillMode`, `backgroundColor` (shown where the picture does not cover
// the item), `framesDrawn`.
//
// GUI thread for properties; `receive` from any thread; the textures live
// on the render thread.
#include <atomic>
#include <cstdint>
#include <mutex>

#include <QColor>
#include <QQuickItem>

#include "tavin/gui/media/video_renderer.h"
#include "tavin/gui/util/posted_calls.h"

namespace tavin::gui::media {

class Video_renderer_item : public QQuickItem, public Video_renderer {
    Q_OBJECT
    Q_PROPERTY(bool opengl READ opengl WRITE setOpengl NOTIFY openglChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(quint64 framesDrawn READ framesDrawn NOTIFY framesDrawnChanged)

public:
    enum FillMode { Stretch = 0, PreserveAspectFit = 1, PreserveAspectCrop = 2 };
    Q_ENUM(FillMode)

    explicit Video_renderer_item(QQuickItem* parent = nullptr);
    ~Video_renderer_item() override;

    bool opengl() const { return opengl_.load(); }
    void setOpengl(bool on);
    FillMode fillMode() const;
    void setFillMode(FillMode mode);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& colour);
    quint64 framesDrawn() const { return frames_drawn_.load(); }
    Q_INVOKABLE bool isSupported(int ffmpeg_pixel_format) const { return is_supported(ffmpeg_pixel_format); }

    // Video_renderer.
    bool is_supported(int ffmpeg_pixel_format) const override;
    void receive(const Video_frame& frame) override;
    void set_out_aspect_ratio(double ratio) override;
    void set_fill_mode(Fill_mode mode) override;

Q_SIGNALS:
    void openglChanged();
    void fillModeChanged();
    void backgroundColorChanged();
    void framesDrawnChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

    // Calls other threads hand to the item's thread.
    util::Posted_calls posted_{this};

private:
    std::atomic<bool> opengl_{true};
    mutable std::mutex mutex_;  // guards the fields below
    Video_frame pending_;       // newest frame not yet uploaded
    Video_frame shown_;         // size and aspect of the picture on screen
    Fill_mode fill_mode_ = Fill_mode::stretch;
    double out_aspect_ratio_ = 0;
    QColor background_{Qt::black};
    std::atomic<bool> update_posted_{false};
    std::atomic<std::uint64_t> frames_drawn_{0};
};

} // namespace tavin::gui::media
