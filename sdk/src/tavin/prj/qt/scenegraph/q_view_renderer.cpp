/*
 * Draws one view's source through a generated program, into its layer or straight into the item's
 * framebuffer. The constructor generates program text and values, initialize makes the framebuffer
 * and links the program, and refresh later replaces values without linking again. In a frame,
 * prepare fetches the texture that paint samples, so it must come first; draw does both, while the
 * scene renderer calls them separately when it splits the picture. View_target remembers where
 * colour was written, which lets clear_target skip needless clears. Regions that are absent mean
 * everywhere, and an empty list means nowhere.
 */
#include "tavin/prj/qt/scenegraph/q_view_renderer.h"

#include <algorithm>

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QQuickItem>
#include <QSGDynamicTexture>
#include <QSGTexture>

#include <boost/uuid/uuid_io.hpp>
#include <fmt/format.h>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/model/q_view.h"
#include "tavin/prj/qt/scenegraph/set_uniform.h"
#include "tavin/prj/qt/scenegraph/view_coverage.h"
#include "tavin/prj/qt/scenegraph/view_program.h"

namespace tavin::prj::qt::scenegraph {

namespace {

const char* const channel = "tavin::prj::qt::scenegraph";

void warn(const std::string& text) { log::Entry(log::Severity::Warning).write(prefix_message(Text(channel), Text(text))); }

// ShaderEffectSource and item layers: MirrorVertically is bit 1 of their
// textureMirroring, and their default.
constexpr int mirror_vertically = 2;

bool mirrored(const QObject* object)
{
    const QVariant mirroring = object->property("textureMirroring");
    // An object without the property counts as mirrored, the default. Otherwise only the vertical
    // bit matters: 2 and 3 give true, 0 and 1 give false.
    return !mirroring.isValid() || (mirroring.toInt() & mirror_vertically) != 0;
}

} // namespace

std::atomic<std::uint64_t> QViewRenderer::links_{0};

// Works on the bound framebuffer, so the caller binds the target first, and must then draw the
// whole of keep, since it is recorded as written.
void clear_target(View_target& target, const Regions& keep)
{
    // The draw that follows writes every pixel of `keep`: what lies outside
    // it and may hold colour is cleared.
    const auto kept = [&](const QRect& r) {
        // Each old rectangle must fit inside a single kept one. One that is covered only by two
        // neighbours together is cleared too, which costs time but leaves the picture right.
        return std::any_of(keep->begin(), keep->end(), [&](const QRect& k) { return k.contains(r); });
    };
    if (keep && !(target.written && std::all_of(target.written->begin(), target.written->end(), kept))) {
        auto* gl = QOpenGLContext::currentContext()->extraFunctions();
        gl->glClearColor(0, 0, 0, 0);
        if (!target.written) {
            gl->glDisable(GL_SCISSOR_TEST);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        } else {
            gl->glEnable(GL_SCISSOR_TEST);
            // Old rectangles are cleared whole, including parts about to be drawn. If 0 to 9 was
            // written and 5 to 20 is kept, 0 to 9 is cleared; if 0 to 20 is kept, nothing is.
            for (const auto& r : *target.written) {
                gl->glScissor(r.x(), r.y(), r.width(), r.height());
                gl->glClear(GL_COLOR_BUFFER_BIT);
            }
            gl->glDisable(GL_SCISSOR_TEST);
        }
    }
    target.written = keep;
}

void draw_quad(const Regions& regions)
{
    auto* gl = QOpenGLContext::currentContext()->extraFunctions();
    if (!regions) {
        gl->glDrawArrays(GL_TRIANGLES, 0, 6);
        return;
    }
    // The quad still spans the viewport and the scissor only limits it, so texture coordinates do
    // not depend on the rectangles. Program, attributes and target must be set already.
    gl->glEnable(GL_SCISSOR_TEST);
    for (const auto& r : *regions) {
        gl->glScissor(r.x(), r.y(), r.width(), r.height());
        gl->glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    gl->glDisable(GL_SCISSOR_TEST);
}

View_source take_view_source(const QQuickItem* source)
{
    View_source result;
    // An empty result is valid: without a provider, prepare finds no texture and the view shows
    // nothing.
    if (!source || !source->isTextureProvider() || !source->window())
        return result;
    result.provider = source->textureProvider();
    // A layer or effect source draws bottom up unless it mirrors; images
    // and video frames are uploaded top row first.
    if (source->property("textureMirroring").isValid())
        result.top_row_first = mirrored(source);
    else if (const auto* layer = source->property("layer").value<QObject*>();
             layer && layer->property("enabled").toBool())
        result.top_row_first = mirrored(layer);
    return result;
}

QViewRenderer::QViewRenderer(std::string uid, QRectF rect, std::uint64_t layer, unsigned layers,
                             View_computation computation, View_source source)
    : uid_(std::move(uid)), computation_(std::move(computation)), layer_(layer), layers_(layers), rect_(rect),
      source_(std::move(source))
{
    // Build mode is on for this one call, which makes the program text along with the values. The
    // coverage is computed afterwards because it reads the generated context.
    context_.build = true;
    context_ = generate_view_program(computation_, std::move(context_));
    context_.build = false;
    coverage_ = view_coverage(computation_, context_, rect_.size().toSize());
    // The scene renderer clears the layers when it makes them.
    layer_target_.written = std::vector<QRect>();
}

QViewRenderer::~QViewRenderer()
{
    program_.reset();
    // The framebuffer can be deleted only with a context current; the layer texture belongs to the
    // scene renderer and is left alone.
    if (framebuffer_ != 0)
        if (auto* current = QOpenGLContext::currentContext())
            current->extraFunctions()->glDeleteFramebuffers(1, &framebuffer_);
}

bool QViewRenderer::initialize()
{
    auto* gl = QOpenGLContext::currentContext()->extraFunctions();
    const std::string& uid = uid_;
    // Set to true only at the very end. After an early return prepare reports no texture, so the
    // view stays in the scene without drawing.
    usable_ = false;
    program_ = std::make_unique<QOpenGLShaderProgram>();

    // One layer of the array, attached directly: texture views are not in
    // OpenGL ES 3 nor in a 3.3 core context.
    GLint bound = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    gl->glGenFramebuffers(1, &framebuffer_);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl->glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, layers_, 0, static_cast<GLint>(layer_));
    const GLenum status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, bound);
    // Stored before the checks, so that the scene renderer can still bind and clear this layer if
    // the program fails.
    layer_target_.framebuffer = framebuffer_;
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        warn(fmt::format("View {} is skipped: its layer's framebuffer is not complete (status 0x{:x})", uid, status));
        return false;
    }

    if (!check_finite_view_program(context_, uid))
        return false;
    context_.version = QOpenGLContext::currentContext()->isOpenGLES() ? 1 : 0;
    const auto sources = build_view_sources(context_, 0);
    bool built = program_->addCacheableShaderFromSourceCode(QOpenGLShader::Vertex, QByteArray::fromStdString(sources.vertex)) &&
                 program_->addCacheableShaderFromSourceCode(QOpenGLShader::Fragment,
                                                            QByteArray::fromStdString(sources.fragment));
    if (built) {
        program_->bindAttributeLocation("pos", 0);
        program_->bindAttributeLocation("tex", 1);
        built = program_->link();
        // Counts attempts at linking, including those that fail.
        ++links_;
    }
    if (!built) {
        warn(fmt::format("View {} is skipped: its program does not build: {}", uid, program_->log().toStdString()));
        return false;
    }
    program_->bind();
    program_->setUniformValue("source", 0);
    program_->release();
    usable_ = true;
    return true;
}

bool QViewRenderer::prepare()
{
    // A layer source renders its texture here: before the view's framebuffer
    // is bound.
    texture_ = usable_ && source_.provider ? source_.provider->texture() : nullptr;
    if (auto* dynamic = qobject_cast<QSGDynamicTexture*>(texture_))
        dynamic->updateTexture();
    // The program samples with coordinates from 0 to 1, which in an atlas would span neighbouring
    // images, so the image needs a texture of its own.
    if (texture_ && texture_->isAtlasTexture())
        texture_ = texture_->removedFromAtlas();
    return texture_ != nullptr;
}

Regions QViewRenderer::coverage(QSize viewport) const
{
    // Rectangles of the layer hold for a picture of the layer's size.
    if (!coverage_ || viewport != rect_.size().toSize())
        return std::nullopt;
    return coverage_;
}

// Returns the coverage in layer orientation, even for a direct target, where the drawing itself
// uses flipped rectangles.
Regions QViewRenderer::draw(View_target& target, QSize viewport)
{
    const bool ready = prepare();
    auto* gl = QOpenGLContext::currentContext()->extraFunctions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl->glViewport(0, 0, viewport.width(), viewport.height());
    Regions regions = coverage(viewport);
    if (!ready || (regions && regions->empty())) {
        // Nothing will be drawn, so whatever an earlier frame left in the target has to go.
        clear_target(target, std::vector<QRect>());
        return std::vector<QRect>();
    }
    if (regions && target.direct)
        regions = flipped(*regions, viewport.height());
    clear_target(target, regions);
    paint(target, viewport, regions);
    return coverage(viewport);
}

// Needs the texture from this frame's prepare, and the scene renderer's vertex array and quad
// buffer bound. It clears nothing.
void QViewRenderer::paint(const View_target& target, QSize viewport, const Regions& regions)
{
    if (!texture_ || (regions && regions->empty()))
        return;
    auto* gl = QOpenGLContext::currentContext()->extraFunctions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl->glViewport(0, 0, viewport.width(), viewport.height());
    program_->bind();
    // Only dynamic values are uniforms. They are set on each call, as a split frame may paint a
    // view twice, with t_direct differing.
    for (const auto& [name, value] : context_.values)
        if (value.dynamic)
            set_uniform(*program_, value);
    program_->setUniformValue("t_source_flip", source_.top_row_first ? 1.0f : 0.0f);
    program_->setUniformValue("t_direct", target.direct ? 1.0f : 0.0f);
    gl->glActiveTexture(GL_TEXTURE0);
    texture_->bind();
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    // Byte 96 is where the upside-down positions start, after 12 floats of positions and 12 of
    // texture coordinates, 4 bytes each.
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(target.direct ? 96 : 0));
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(48));
    draw_quad(regions);
    program_->release();
}

// Without build, only values change and the linked program stays. The layer's written record is
// kept too, so a coverage that moves gets its old place cleared at the next draw.
void QViewRenderer::refresh(View_computation computation, View_source source, bool build)
{
    source_ = std::move(source);
    computation_ = std::move(computation);
    context_.build = build;
    context_ = generate_view_program(computation_, std::move(context_));
    context_.build = false;
    coverage_ = view_coverage(computation_, context_, rect_.size().toSize());
}

// With the provider gone, the next prepare finds no texture and the view is left blank.
void QViewRenderer::textureProviderDestroyed(QObject*) { source_.provider.clear(); }

} // namespace tavin::prj::qt::scenegraph
