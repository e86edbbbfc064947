#pragma once
// tavin::gui::qml::Muxer, the QML type "Muxer": records what a QML item
// shows into an H.264 video in an MP4 file.
//
//   Muxer { id: recorder; location: "file:///tmp/video.mp4"; item: scene }
//   recorder.start(); ... recorder.stop()   // then `stopped`
//
// The item must be a texture provider (a ShaderEffectSource, or an item
// with a layer) in a window that has rendered: setting another item stores
// it, records nothing and emits no itemChanged. Every frame the window
// renders is read back on the render thread while recording; Gst_muxer
// encodes it.
//
// Setting `item` while recording ends the recording and blocks the caller
// until the file is finished (a second or so). `stop` returns at once;
// `stopped` follows on this object's thread when the file is complete, and
// after a `stop` of a recording that never began. Destroying the Muxer at
// any time is safe: pushes and stops still queued keep the pipeline alive
// and reach no dead object.

#include <memory>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>

namespace tavin::gui::qml {

class Gst_muxer;

class Muxer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* item READ item WRITE set_item NOTIFY itemChanged)
    Q_PROPERTY(QUrl location READ location WRITE set_location NOTIFY locationChanged)

public:
    explicit Muxer(QObject* parent = nullptr);
    ~Muxer() override;

    QQuickItem* item() const { return item_; }
    void set_item(QQuickItem* item);
    QUrl location() const;
    void set_location(const QUrl& location);

    // The pipeline, for those who measure it.
    const std::shared_ptr<Gst_muxer>& pipeline() const { return pipeline_; }

public Q_SLOTS:
    void start();
    void stop();
    // Grabs one frame; the window's afterRendering reaches it on the render
    // thread.
    void afterRendering();

Q_SIGNALS:
    void itemChanged();
    void locationChanged();
    void stopped();

private:
    struct Render_link;
    struct Stop_link;

    void disconnect_window();

    QPointer<QQuickItem> item_;
    std::shared_ptr<Gst_muxer> pipeline_;
    std::shared_ptr<Render_link> render_link_;
    std::shared_ptr<Stop_link> stop_link_;
    QMetaObject::Connection synchronized_;
    QMetaObject::Connection rendered_;
};

} // namespace tavin::gui::qml
