#include "tavin/gui/qml/muxer.h"

#include <atomic>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QSGTextureProvider>
#include <QThreadPool>

#include "tavin/core/text.h"
#include "tavin/gui/qml/gst_muxer.h"
#include "tavin/gui/qml/lambda_runnable.h"
#include "tavin/gui/util/thread_checker.h"
#include "tavin/log/entry.h"

namespace tavin::gui::qml {

// What the window's render-thread connections hold: never the Muxer, which
// the GUI thread may destroy while a frame is being grabbed.
struct Muxer::Render_link {
    std::weak_ptr<Gst_muxer> pipeline;
    QPointer<QQuickItem> item;  // read while the GUI thread waits for the sync
    QPointer<QSGTextureProvider> provider;  // the render thread's alone

    // Render thread, GUI thread blocked: the item's provider may only be
    // taken now.
    void synchronize() { provider = item ? item->textureProvider() : nullptr; }
    void grab() {
        if (!provider) return;
        if (auto muxer = pipeline.lock()) muxer->after_rendering(provider->texture());
    }
};

// Lets a stop that outlives the Muxer find out that it is gone.
struct Muxer::Stop_link {
    std::mutex mutex;
    Muxer* muxer = nullptr;  // under mutex

    void notify_stopped() {
        std::lock_guard lock(mutex);
        // Only posts: the signal is emitted on the Muxer's thread, and a
        // Muxer destroyed before then drops the posted call.
        if (muxer != nullptr) QMetaObject::invokeMethod(muxer, "stopped", Qt::QueuedConnection);
    }
};

Muxer::Muxer(QObject* parent)
    : QObject(parent), pipeline_(Gst_muxer::create()), stop_link_(std::make_shared<Stop_link>()) {
    stop_link_->muxer = this;
}

Muxer::~Muxer() {
    disconnect_window();
    {
        std::lock_guard lock(stop_link_->mutex);
        stop_link_->muxer = nullptr;
    }
    // Without a queued push or stop holding it, the pipeline goes now: its
    // runner finishes the file first.
}

void Muxer::disconnect_window() {
    disconnect(synchronized_);
    disconnect(rendered_);
    std::atomic_store(&render_link_, std::shared_ptr<Render_link>());
}

void Muxer::set_item(QQuickItem* item) {
    if (item_) {
        disconnect_window();
        // Blocks until the recording's file is complete.
        pipeline_->stop();
    }
    item_ = item;
    if (item == nullptr || !item->isTextureProvider()) return;
    QQuickWindow* window = item->window();
    if (window == nullptr || window->openglContext() == nullptr) return;
    pipeline_->set_gl_context(window->openglContext());
    auto link = std::make_shared<Render_link>();
    link->pipeline = pipeline_;
    link->item = item;
    std::atomic_store(&render_link_, link);
    // The functors are built here and called on the render thread.
    const util::Handed_over<std::shared_ptr<Render_link>> handed(link);
    synchronized_ = connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [handed] { handed.use([](const auto& held) { held->synchronize(); }); }, Qt::DirectConnection);
    rendered_ = connect(
        window, &QQuickWindow::afterRendering, window, [handed] { handed.use([](const auto& held) { held->grab(); }); },
        Qt::DirectConnection);
    Q_EMIT itemChanged();
}

QUrl Muxer::location() const { return QUrl::fromLocalFile(QFile::decodeName(pipeline_->location().c_str())); }

void Muxer::set_location(const QUrl& location) {
    if (!location.isLocalFile()) {
        log::Entry(log::Severity::Warning)
            .write(format(Text::format("Muxer: %s is no local file; the recording location stays %s."),
                          location.toString().toStdString(), pipeline_->location()));
        return;
    }
    const QByteArray path = QFile::encodeName(QDir::toNativeSeparators(location.toLocalFile()));
    pipeline_->set_location(path.toStdString());
    Q_EMIT locationChanged();
}

void Muxer::start() {
    if (pipeline_) pipeline_->run();
}

void Muxer::stop() {
    QThreadPool::globalInstance()->start(new Lambda_runnable([pipeline = pipeline_, link = stop_link_] {
        pipeline->stop();
        link->notify_stopped();
    }));
}

void Muxer::afterRendering() {
    if (auto link = std::atomic_load(&render_link_)) link->grab();
}

} // namespace tavin::gui::qml
