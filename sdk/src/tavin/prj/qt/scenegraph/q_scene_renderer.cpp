/*
 * Draws a scene item by giving each view one layer of a texture array and composing the layers
 * into the item's framebuffer. Qt calls synchronize while the GUI thread waits; it copies the
 * views' values and sources, and render then works from that copy. step_ links the two: a rebuild
 * makes layers, program, quad and view renderers anew and then draws, while a plain draw reuses
 * them with refreshed values. draw chooses between a direct, a split and a fully layered path.
 * Index i stands for the same view in taken_, views_ and the layers, so these must stay in step.
 */
#include "tavin/prj/qt/scenegraph/q_scene_renderer.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QRegion>
#include <QQuickWindow>
#include <QSGDynamicTexture>
#include <QSGTextureProvider>
#include <QScreen>

#include <boost/uuid/uuid_io.hpp>
#include <fmt/format.h>

#include "tavin/core/text.h"
#include "tavin/gui/util/thread_checker.h"
#include "tavin/log/entry.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/model/q_scene.h"
#include "tavin/prj/qt/scenegraph/view_coverage.h"
#include "tavin/prj/qt/scenegraph/view_program.h"

namespace tavin::prj::qt::scenegraph {

namespace {

const char* const channel = "tavin::prj::qt::scenegraph";

void warn(const std::string& text) { log::Entry(log::Severity::Warning).write(prefix_message(Text(channel), Text(text))); }

// Two triangles over the viewport: positions, texture coordinates, then
// the positions upside down (a view drawing the scene's picture directly).
const float quad[36] = {-1, -1, -1, 1, 1, 1, -1, -1, 1, -1, 1, 1, 0, 0,  0, 1,  1, 1,
                        0,  0,  1,  0, 1, 1, -1, 1, -1, -1, 1, -1, -1, 1, 1, 1, 1, -1};

QSize screen_size()
{
    auto* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

// backBufferSize, or the screen's size when it is not set; empty without
// a screen.
QSize back_buffer(QSize size)
{
    // A default QSize is -1 by -1, whose product is 1, so it counts as not set just as 0x0 and 1x1
    // do; 800x600 passes unchanged.
    if (size.width() * size.height() <= 1)
        size = screen_size();
    return size.isValid() ? size : QSize();
}

// Describes the quad to attributes 0 and 1 of the bound vertex array, reading from the bound
// buffer, so the caller must have bound both.
void point_attributes(QOpenGLExtraFunctions* gl)
{
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // Six corners of two 4-byte floats come first, so the texture coordinates start at byte 6 * 2
    // * 4 = 48.
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(48));
}

} // namespace

// Raised at the start of a rebuild, so attempts that fail later are counted too.
std::atomic<std::uint64_t> QSceneRenderer::rebuilds_{0};

QSceneRenderer::QSceneRenderer(model::QScene* item)
{
    // Made while the item is synchronised: the GUI thread waits inside Qt.
    const gui::util::Handshake_scope handshake;
    const QSize size = back_buffer(item ? item->backBufferSize : QSize(1, 1));
    rect_ = QRectF(0, 0, size.width(), size.height());
    // Before the node connects its own drawing to the same signal.
    if (auto* window = item ? item->window() : nullptr) {
        frame_start_ = std::make_unique<QObject>();
        // The direct connection runs update_sources on the emitting render thread, before the
        // signal's later receivers draw. A queued call would arrive too late for the frame.
        QObject::connect(window, &QQuickWindow::beforeRendering, frame_start_.get(), [this] { update_sources(); },
                         Qt::DirectConnection);
    }
}

QSceneRenderer::~QSceneRenderer()
{
    // The receiver goes first, which ends the connection that captured this. The views follow
    // before the layers, because their framebuffers have layers of that texture attached.
    frame_start_.reset();
    views_.clear();
    release_gl();
}

QOpenGLFramebufferObject* QSceneRenderer::createFramebufferObject(const QSize& size)
{
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
    // Unless the texture follows the item, its size is that of the layers, raised to at least 1x1
    // so that a framebuffer can be made without a known size.
    const QSize own(std::max(1, int(rect_.width())), std::max(1, int(rect_.height())));
    return new QOpenGLFramebufferObject(follows_item_size_ ? size : own, format);
}

void QSceneRenderer::synchronize(QQuickFramebufferObject* item)
{
    // The GUI thread waits inside Qt while this runs.
    const gui::util::Handshake_scope handshake;
    auto* scene = static_cast<model::QScene*>(item);
    window_ = item->window();
    follows_item_size_ = item->textureFollowsItemSize();
    // rect_ changes only together with a rebuild, so the existing layers and view renderers always
    // match it. A new size also makes Qt ask for another framebuffer.
    if (scene->needsRebuild) {
        const QSize size = back_buffer(scene->backBufferSize);
        if (size != rect_.size().toSize()) {
            rect_ = QRectF(0, 0, size.width(), size.height());
            invalidateFramebufferObject();
        }
        step_ = Step::rebuild;
        scene->needsRebuild = false;
    }
    take_views(*scene);
    // A refresh hands the values over at once. Before a rebuild they stay in taken_ until render,
    // where the view renderers are made.
    if (step_ == Step::draw)
        for (std::size_t i = 0; i < std::min(views_.size(), taken_.size()); ++i)
            views_[i]->refresh(std::move(taken_[i].computation), taken_[i].source);
}

void QSceneRenderer::take_views(model::QScene& scene)
{
    // A refresh takes the same views as the rebuild did; a view list that
    // changed has scheduled a rebuild.
    std::size_t count = scene.viewList.size();
    if (step_ == Step::draw)
        count = std::min(count, views_.size());
    // Four bytes per RGBA8 pixel. A 3840x2160 layer takes 33,177,600 bytes, so 256 MiB affords 8
    // layers; at 1920x1080 it affords 32, which is also the fixed bound.
    const double layer_bytes = rect_.width() * rect_.height() * 4;
    const std::size_t affordable =
        layer_bytes > 0 ? static_cast<std::size_t>(std::floor(double(max_layer_bytes) / layer_bytes)) : max_layers;
    const std::size_t kept = std::min({count, max_layers, affordable});
    // During a refresh, count is already cut to the views that exist, so only a rebuild can get
    // here. The flag is not reset, which limits the warning to one per renderer.
    if (kept < count && !warned_left_out_) {
        warned_left_out_ = true;
        warn(fmt::format("The scene shows {} of its {} views: at most {} layers and {} MiB per scene", kept, count,
                         max_layers, max_layer_bytes >> 20));
    }
    taken_.clear();
    providers_.clear();
    for (std::size_t i = 0; i < kept; ++i) {
        model::QView* view = scene.viewList.at(int(i));
        // A view without a camera gets a null source, hence an empty View_source. It still takes
        // its place in the list, as positions select layers.
        QQuickItem* source = view && view->getCamera() ? view->getCamera()->getSource() : nullptr;
        Taken_view taken{boost::uuids::to_string(view->getModel()->uid), build_view(*view->getModel(), Flavour::shader), take_view_source(source)};
        providers_.push_back(taken.source.provider);
        taken_.push_back(std::move(taken));
    }
}

void QSceneRenderer::update_sources()
{
    // The pointers clear themselves when a provider is destroyed, so one that vanished since
    // synchronize is skipped.
    for (const auto& provider : providers_)
        if (provider)
            if (auto* texture = qobject_cast<QSGDynamicTexture*>(provider->texture()))
                texture->updateTexture();
}

void QSceneRenderer::render()
{
    // rebuild draws as its last step, so a changed scene appears in the same frame.
    if (step_ == Step::rebuild)
        rebuild();
    else
        draw();
}

// Also leaves the four pointers null, which is what makes draw return early until a rebuild
// succeeds.
void QSceneRenderer::release_gl()
{
    layers_.reset();
    vao_.reset();
    vertices_.reset();
    program_.reset();
}

bool QSceneRenderer::create_layers()
{
    layers_ = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2DArray);
    const int n = static_cast<int>(taken_.size());
    const int w = static_cast<int>(rect_.width()), h = static_cast<int>(rect_.height());
    // No views or no area is an ordinary empty scene and returns without a warning; the failures
    // further down are reported.
    if (std::int64_t(w) * h * n == 0)
        return false;
    layers_->setAutoMipMapGenerationEnabled(false);
    layers_->setLayers(n);
    layers_->setSize(w, h);
    layers_->setFormat(QOpenGLTexture::RGBA8_UNorm);
    // One level, so the filter sees a complete texture.
    layers_->setMipLevels(1);
    layers_->setMinificationFilter(QOpenGLTexture::Linear);
    layers_->setMagnificationFilter(QOpenGLTexture::Linear);
    layers_->setWrapMode(QOpenGLTexture::ClampToEdge);
    if (!layers_->create()) {
        warn("The scene's layers cannot be created");
        return false;
    }
    layers_->allocateStorage(QOpenGLTexture::RGBA, QOpenGLTexture::UInt8);
    if (!layers_->isStorageAllocated()) {
        warn(fmt::format("The scene's {} layers of {}x{} cannot be allocated", n, w, h));
        return false;
    }
    return true;
}

void QSceneRenderer::rebuild()
{
    auto* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLint entry = 0;
    // Qt has bound the item's framebuffer before render. It is noted here because the steps below
    // bind others and must return to it.
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &entry);
    views_.clear();
    release_gl();
    ++rebuilds_;
    // step_ still says rebuild after an early return, so the next render tries again.
    if (!create_layers()) {
        // Nothing to show: no picture of the views that were.
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }

    const int version = QOpenGLContext::currentContext()->isOpenGLES() ? 1 : 0;
    const auto sources = build_scene_sources(taken_.size(), version);
    program_ = std::make_unique<QOpenGLShaderProgram>();
    const bool built =
        program_->addCacheableShaderFromSourceCode(QOpenGLShader::Vertex, QByteArray::fromStdString(sources.vertex)) &&
        program_->addCacheableShaderFromSourceCode(QOpenGLShader::Fragment, QByteArray::fromStdString(sources.fragment));
    if (built) {
        // Locations take effect only at linking, so they are bound before it. They match the
        // indices in point_attributes.
        program_->bindAttributeLocation("pos", 0);
        program_->bindAttributeLocation("tex", 1);
    }
    if (!built || !program_->link()) {
        warn(fmt::format("The scene program does not build: {}", program_->log().toStdString()));
        release_gl();
        return;
    }
    program_->bind();
    program_->setUniformValue("sources", 0);
    program_->release();

    vao_ = std::make_unique<QOpenGLVertexArrayObject>();
    vao_->create();
    vao_->bind();
    vertices_ = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    vertices_->create();
    vertices_->bind();
    vertices_->allocate(quad, sizeof quad);

    // Layers start transparent black.
    for (std::size_t i = 0; i < taken_.size(); ++i) {
        // The source is copied while the computation is moved. A view whose initialize fails is
        // kept as well: it draws nothing, but dropping it would shift the later views against
        // their layers.
        auto view = std::make_unique<QViewRenderer>(std::move(taken_[i].uid), rect_, i, layers_->textureId(),
                                                    std::move(taken_[i].computation), taken_[i].source);
        view->initialize();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        views_.push_back(std::move(view));
    }
    // New texture storage has undefined contents. The view renderers start by recording their
    // layers as having nothing written, which holds only because of this clear.
    GLuint clearing = 0;
    gl->glGenFramebuffers(1, &clearing);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, clearing);
    gl->glClearColor(0, 0, 0, 0);
    for (std::size_t i = 0; i < taken_.size(); ++i) {
        gl->glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, layers_->textureId(), 0, GLint(i));
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    // Rebound before the deletion, since deleting a bound framebuffer would leave the default one
    // bound.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, entry);
    gl->glDeleteFramebuffers(1, &clearing);
    vertices_->release();
    vao_->release();
    // What the item's framebuffer holds is not known.
    item_target_ = View_target{GLuint(entry), true, std::nullopt};
    step_ = Step::draw;
    draw();
}

void QSceneRenderer::draw()
{
    if (!program_ || !vertices_ || !vao_ || !layers_)
        return;
    auto* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLint entry = 0;
    GLint viewport[4] = {};
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &entry);
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    // Qt's scene graph leaves its own state behind. Blending in particular must be off:
    // clear_target skips pixels about to be drawn, which is right only if drawing replaces the old
    // colour.
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    vao_->bind();
    vertices_->bind();
    const QSize picture(viewport[2], viewport[3]);
    // Qt may supply another framebuffer, for instance after a size change; what is known of the
    // old one's contents does not apply to it.
    if (item_target_.framebuffer != GLuint(entry))
        item_target_ = View_target{GLuint(entry), true, std::nullopt};
    if (views_.size() == 1) {
        // The only layer: the view draws the picture the composite would.
        views_.front()->draw(item_target_, picture);
    } else if (picture == rect_.size().toSize() &&
               std::all_of(views_.begin(), views_.end(), [&](const auto& v) { return v->coverage(picture).has_value(); })) {
        draw_split(GLuint(entry), picture);
    } else {
        for (auto& view : views_)
            view->draw(view->layerTarget(), rect_.size().toSize());
        gl->glBindFramebuffer(GL_FRAMEBUFFER, entry);
        gl->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        // With no rectangles this clears nothing and only records that colour may now be anywhere,
        // as the composite overwrites the whole picture.
        clear_target(item_target_, std::nullopt);
        compose(std::nullopt);
    }
    vertices_->release();
    vao_->release();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, entry);
    gl->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // Qt goes on drawing with the same context and expects its default state there.
    if (window_)
        window_->resetOpenGLState();
    // Asks for the next frame, so the scene keeps redrawing for as long as draw gets this far.
    update();
}

namespace {

std::vector<QRect> rects_of(const QRegion& region) { return {region.begin(), region.end()}; }

} // namespace

void QSceneRenderer::draw_split(unsigned entry, QSize picture)
{
    auto* gl = QOpenGLContext::currentContext()->extraFunctions();
    // Where each view can show anything this frame.
    std::vector<QRegion> covered(views_.size());
    // A view whose prepare fails keeps an empty region: it claims no pixels, and its layer is
    // cleared of what earlier frames left. Sources may render here, so this precedes the
    // framebuffer bindings.
    for (std::size_t i = 0; i < views_.size(); ++i)
        if (views_[i]->prepare()) {
            const Regions rects = views_[i]->coverage(picture);
            for (const auto& rect : *rects)
                covered[i] += rect;
        }
    // With view 0 covering columns 0 to 59 and view 1 columns 40 to 99, both draw columns 40 to 59
    // into their layers, and these are composed. Columns 0 to 39 and 60 to 99 are drawn directly.
    QRegion all, shared;
    std::vector<QRegion> own(views_.size());
    for (std::size_t i = 0; i < views_.size(); ++i) {
        QRegion others;
        for (std::size_t j = 0; j < views_.size(); ++j)
            if (j != i)
                others += covered[j];
        // Where others may draw too, the view draws its layer for the
        // composite; where only it can, the picture is what the composite
        // of its layer would be, drawn directly.
        const QRegion overlap = covered[i] & others;
        own[i] = covered[i] - others;
        all += covered[i];
        shared += overlap;
        auto& layer = views_[i]->layerTarget();
        const std::vector<QRect> rects = rects_of(overlap);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, layer.framebuffer);
        gl->glViewport(0, 0, picture.width(), picture.height());
        clear_target(layer, rects);
        views_[i]->paint(layer, picture, rects);
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, entry);
    gl->glViewport(0, 0, picture.width(), picture.height());
    // The own regions and the shared one together make up all, so a single clear ahead of both
    // steps is enough. Clearing between them would erase the first. Rectangles are flipped because
    // the item's picture is upside down against the layers.
    clear_target(item_target_, flipped(rects_of(all), picture.height()));
    for (std::size_t i = 0; i < views_.size(); ++i)
        views_[i]->paint(item_target_, picture, flipped(rects_of(own[i]), picture.height()));
    gl->glBindFramebuffer(GL_FRAMEBUFFER, entry);
    gl->glViewport(0, 0, picture.width(), picture.height());
    compose(flipped(rects_of(shared), picture.height()));
}

void QSceneRenderer::compose(const Regions& where)
{
    // An empty list means nowhere, while an absent one means everywhere.
    if (where && where->empty())
        return;
    auto* gl = QOpenGLContext::currentContext()->extraFunctions();
    program_->bind();
    gl->glActiveTexture(GL_TEXTURE0);
    layers_->bind();
    // Set again because a view drawing directly points attribute 0 at the upside-down positions in
    // this same vertex array.
    point_attributes(gl);
    draw_quad(where);
    layers_->release();
    program_->release();
}

} // namespace tavin::prj::qt::scenegraph
