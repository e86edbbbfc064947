#pragma once
// tavin::prj::qt::scenegraph::QViewRenderer: draws one view of a scene into
// its layer of the scene renderer's 2D-array texture, sampling the texture
// of the view's camera source through the view's generated program.
//
// Render thread only. It reads no QML object: the view's computation, its
// source's texture provider and the orientation of that texture are handed
// over by the scene renderer during synchronisation.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QOpenGLShaderProgram>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSGTextureProvider>

#include "tavin/prj/qt/scenegraph/shader_context.h"
#include "tavin/prj/qt/scenegraph/view_computation.h"

class QQuickItem;
class QSGTexture;

namespace tavin::prj::qt::model {
class QView;
}

namespace tavin::prj::qt::scenegraph {

// What synchronisation takes of a view's camera source for the render thread.
struct View_source {
    QPointer<QSGTextureProvider> provider;
    // Row 0 of the texture holds the image's top (uploaded images, and
    // layers with their default vertical mirroring); false for a layer
    // rendered without mirroring.
    bool top_row_first = true;
};

// The source as the item stands now; call it while the GUI thread is blocked.
View_source take_view_source(const QQuickItem* source);

// Rectangles of a picture in GL window coordinates; none stands for the
// whole picture.
using Regions = std::optional<std::vector<QRect>>;

// A picture a view draws into: its layer, or the scene's own picture when
// the view is the scene's only one.
struct View_target {
    unsigned framebuffer = 0;
    // The picture's rows run the other way: the scene's picture, drawn
    // directly with what the scene program would make of the layer.
    bool direct = false;
    // Outside these the picture is known to be transparent black.
    Regions written;
};

// Clears the target outside `keep` where it may hold colour, and records
// that only `keep` may; the target's framebuffer is bound.
void clear_target(View_target& target, const Regions& keep);

// Draws the bound program's quad (six vertices) inside `regions`, or
// everywhere when there are none.
void draw_quad(const Regions& regions);

class QViewRenderer : public QObject {
    Q_OBJECT
public:
    // layers: the scene renderer's 2D-array texture; the view draws into
    // its layer `layer`. uid: the view's, for Warnings (the QML view may be
    // gone by the time this runs).
    QViewRenderer(std::string uid, QRectF rect, std::uint64_t layer, unsigned layers,
                  View_computation computation, View_source source);
    ~QViewRenderer() override;

    // Needs the current context and the quad buffer bound. False (after one
    // Warning) when the framebuffer is incomplete or the program does not
    // build: the view is then skipped.
    bool initialize();
    // Takes this frame's source texture (a layer source renders it now);
    // false when there is none or the view is unusable.
    bool prepare();
    // Where the view can draw in a picture of `viewport` pixels (layer
    // rows): none when not known.
    Regions coverage(QSize viewport) const;
    // Draws the view into the target's framebuffer where it can cover
    // anything, clearing what it covered before and no longer does. Returns
    // where it drew, in layer rows: nothing without a source texture. The
    // quad buffer is bound: positions at offset 0, texture coordinates at
    // 48, positions upside down at 96.
    Regions draw(View_target& target, QSize viewport);
    // Draws the prepared view into the target in the given rectangles of
    // the target's rows (none: all of it), clearing nothing.
    void paint(const View_target& target, QSize viewport, const Regions& regions);
    View_target& layerTarget() { return layer_target_; }
    // New values from a computation taken at synchronisation.
    void refresh(View_computation computation, View_source source, bool build = false);

    bool usable() const { return usable_; }
    const Shader_context& shaderContext() const { return context_; }
    // View programs linked by this process, for checking that dynamic
    // changes do not rebuild.
    static std::uint64_t links() { return links_.load(); }

public Q_SLOTS:
    void textureProviderDestroyed(QObject* t_textureProvider);

private:
    std::string uid_;
    View_computation computation_;
    Shader_context context_;
    std::uint64_t layer_;
    unsigned layers_;
    QRectF rect_;
    unsigned framebuffer_ = 0;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    View_source source_;
    QSGTexture* texture_ = nullptr;
    View_target layer_target_;
    // Where the program can draw in the layer, for the current values.
    Regions coverage_;
    bool usable_ = false;
    static std::atomic<std::uint64_t> links_;
};

} // namespace tavin::prj::qt::scenegraph
