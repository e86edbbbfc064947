#pragma once
// tavin::prj::qt::scenegraph::QSceneRenderer: the scene item's renderer. It
// keeps one 2D-array texture with a layer per view, a view renderer per
// view and the scene program that composes the layers into the item's
// framebuffer. A structural change rebuilds all of it; a dynamic one only
// refreshes the views' values.
//
// Each frame the views draw their layers, then the composite shows them.
// A scene of one view draws it straight into the item's framebuffer, as the
// composite of its layer would look. Views and composite draw only where a
// view can show anything (view_coverage); the rest stays transparent black.
//
// Render thread. Everything it needs of the item, its views and their
// sources is taken in synchronize, while the GUI thread is blocked. The
// sources' live textures are brought up to date at the start of every
// frame by a receiver the renderer owns, so nothing of the item (which the
// GUI thread may delete while a frame is drawn) is read then.

#include <memory>
#include <vector>

#include <QOpenGLBuffer>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QRectF>

#include "tavin/prj/qt/scenegraph/q_view_renderer.h"

class QQuickWindow;

namespace tavin::prj::qt::model {
class QScene;
}

namespace tavin::prj::qt::scenegraph {

class QSceneRenderer : public QQuickFramebufferObject::Renderer {
public:
    // Bounds per scene: layers beyond them are left out with one Warning.
    static constexpr std::size_t max_layers = 32;
    static constexpr std::uint64_t max_layer_bytes = 256ull << 20;

    explicit QSceneRenderer(model::QScene* item);
    ~QSceneRenderer() override;

    void render() override;
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override;
    void synchronize(QQuickFramebufferObject* item) override;

    // Scenes this process rebuilt, for telling structural from dynamic changes.
    static std::uint64_t rebuilds() { return rebuilds_.load(); }

private:
    enum class Step { rebuild, draw };

    // What a rebuild reads of the item, taken at synchronisation.
    struct Taken_view {
        std::string uid;
        View_computation computation;
        View_source source;
    };

    void rebuild();
    void draw();
    // Views with a known coverage: each draws its layer only where another
    // view may draw too, which alone is composed; elsewhere it draws the
    // picture directly.
    void draw_split(unsigned entry, QSize picture);
    // Composes the layers into the bound picture in the rectangles given
    // (none: everywhere); clears nothing.
    void compose(const Regions& where);
    bool create_layers();
    void release_gl();
    void take_views(model::QScene& scene);
    void update_sources();

    Step step_ = Step::rebuild;
    QRectF rect_;
    bool follows_item_size_ = false;
    QPointer<QQuickWindow> window_;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    std::unique_ptr<QOpenGLBuffer> vertices_;
    // Core profiles draw nothing without one.
    std::unique_ptr<QOpenGLVertexArrayObject> vao_;
    std::unique_ptr<QOpenGLTexture> layers_;
    std::vector<std::unique_ptr<QViewRenderer>> views_;
    // The item's framebuffer, as the composite or a scene's only view left it.
    View_target item_target_;
    std::vector<Taken_view> taken_;
    bool warned_left_out_ = false;
    // The texture providers of the views' sources, taken at synchronisation.
    std::vector<QPointer<QSGTextureProvider>> providers_;
    // Receives the window's beforeRendering on the render thread, where it
    // is made and destroyed, so no frame can reach a renderer being
    // destroyed. Made before the framebuffer node connects its own drawing,
    // so the sources are up to date before the views sample them.
    std::unique_ptr<QObject> frame_start_;
    static std::atomic<std::uint64_t> rebuilds_;
};

} // namespace tavin::prj::qt::scenegraph
