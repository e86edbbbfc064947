/*
 * Draws video frames as a textured quad over a background rectangle in the Qt Quick scene graph. A
 * frame enters through receive, which parks it in pending_ and posts a repaint; updatePaintNode
 * takes it out under the same mutex, then uploads its planes with the lock released. layout_of is
 * the one table that both is_supported and the upload consult, so a format added there is offered
 * to the player and drawn alike. Fill mode, background and aspect ratio travel through the same
 * mutex and are read at the next paint.
 */
#include "tavin/gui/media/video_renderer_item.h"

#include <algorithm>
#include <optional>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSGGeometryNode>
#include <QSGSimpleRectNode>

#include "tavin/gui/media/detail/video_material.h"
#include "tavin/gui/util/thread_checker.h"

namespace tavin::gui::media {

namespace {

using detail::Plane_layout;
using detail::Video_material;

// The picture's size is divided by the divisors to give the plane's; bytes_per_pixel counts one
// texel of the plane, so 2 for NV12's interleaved chroma pair.
struct Plane {
    int width_divisor;
    int height_divisor;
    GLenum format;  // of the source bytes
    int bytes_per_pixel;
};

// Entries of `plane` from index `planes` on are zeroed, divisors included, so a loop must stop at
// `planes` or it divides by zero.
struct Layout_of {
    Plane_layout layout;
    int planes;
    Plane plane[3];
};

// The formats shown as they are, and how their planes are uploaded.
std::optional<Layout_of> layout_of(int format) {
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        return Layout_of{Plane_layout::planar_yuv, 3, {{1, 1, GL_LUMINANCE, 1}, {2, 2, GL_LUMINANCE, 1}, {2, 2, GL_LUMINANCE, 1}}};
    case AV_PIX_FMT_NV12:
        return Layout_of{Plane_layout::semi_planar_yuv, 2, {{1, 1, GL_LUMINANCE, 1}, {2, 2, GL_LUMINANCE_ALPHA, 2}, {}}};
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_BGR0:
        return Layout_of{Plane_layout::packed_rgb, 1, {{1, 1, GL_BGRA, 4}, {}, {}}};
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_RGB0:
        return Layout_of{Plane_layout::packed_rgb, 1, {{1, 1, GL_RGBA, 4}, {}, {}}};
    default:
        return std::nullopt;
    }
}

// YUV to RGB of the frame's colour space and range (BT.601 unless it says
// BT.709).
void set_colour_conversion(Video_material& material, const AVFrame& frame) {
    const bool full = frame.color_range == AVCOL_RANGE_JPEG || frame.format == AV_PIX_FMT_YUVJ420P;
    const bool bt709 = frame.colorspace == AVCOL_SPC_BT709;
    const float kr = bt709 ? 0.2126f : 0.299f;
    const float kb = bt709 ? 0.0722f : 0.114f;
    const float kg = 1 - kr - kb;
    // Limited range packs luma into 219 steps and chroma into 224, so both are stretched to the
    // full 255; full range needs no scaling.
    const float y_scale = full ? 1.0f : 255.0f / 219.0f;
    const float c_scale = full ? 1.0f : 255.0f / 224.0f;
    // Rows give R, G and B, columns take Y, Cb and Cr. For limited-range BT.601 the red row comes
    // to about 1.164, 0, 1.596 and the green row to 1.164, -0.392, -0.813.
    const float values[] = {
        y_scale, 0, c_scale * 2 * (1 - kr),
        y_scale, -c_scale * 2 * (1 - kb) * kb / kg, -c_scale * 2 * (1 - kr) * kr / kg,
        y_scale, c_scale * 2 * (1 - kb), 0,
    };
    material.colour_matrix = QMatrix3x3(values);
    material.colour_offset = QVector3D(full ? 0.0f : 16.0f / 255.0f, 0.5f, 0.5f);
}

// Needs a current OpenGL context, so it is called from updatePaintNode on the render thread.
// Texture names are generated once and reused; the storage is specified anew for each frame, so
// the picture size may change between frames.
void upload(Video_material& material, const Layout_of& layout, const AVFrame& frame) {
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < layout.planes; ++i) {
        const Plane& plane = layout.plane[i];
        if (material.textures[i] == 0) gl->glGenTextures(1, &material.textures[i]);
        gl->glBindTexture(GL_TEXTURE_2D, material.textures[i]);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Rows in a frame may be padded, and OpenGL counts the row length in pixels, not bytes: an
        // NV12 chroma row of 1920 bytes is 960 pairs.
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, frame.linesize[i] / plane.bytes_per_pixel);
        // Rounded up, because chroma planes of odd-sized pictures keep the last half sample: a
        // width of 5 gives 3 chroma columns.
        const int width = (frame.width + plane.width_divisor - 1) / plane.width_divisor;
        const int height = (frame.height + plane.height_divisor - 1) / plane.height_divisor;
        const GLint internal = plane.format == GL_BGRA ? GL_RGBA : static_cast<GLint>(plane.format);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, plane.format, GL_UNSIGNED_BYTE, frame.data[i]);
    }
    // Back to OpenGL's defaults, since the scene graph uploads its own textures in this context.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// The picture's rectangle in the item and the part of the texture shown.
void place(QSGGeometry& geometry, const QRectF& bounds, double aspect, Fill_mode mode) {
    QRectF target = bounds;
    QRectF source(0, 0, 1, 1);
    const double item_aspect = bounds.height() > 0 ? bounds.width() / bounds.height() : 1;
    if (mode == Fill_mode::preserve_aspect_fit && aspect > 0) {
        // The side that limits the picture is kept whole. A 16:9 picture in a 100 by 100 item
        // becomes 100 by 56.25, centred with 21.875 free above and below.
        QSizeF size = aspect > item_aspect ? QSizeF(bounds.width(), bounds.width() / aspect)
                                           : QSizeF(bounds.height() * aspect, bounds.height());
        target = QRectF(QPointF(), size);
        target.moveCenter(bounds.center());
    } else if (mode == Fill_mode::preserve_aspect_crop && aspect > 0) {
        if (aspect > item_aspect) {
            // Cropping leaves the target alone and narrows the texture part instead: 16:9 in a
            // square item shows the middle 0.5625 of the width, starting at 0.21875.
            const double shown = item_aspect / aspect;
            source = QRectF((1 - shown) / 2, 0, shown, 1);
        } else {
            const double shown = aspect / item_aspect;
            source = QRectF(0, (1 - shown) / 2, 1, shown);
        }
    }
    QSGGeometry::updateTexturedRectGeometry(&geometry, target, source);
}

// Geometry and material are members, so the node is not given the flags that would make the scene
// graph delete them. The four vertices are the corners of the picture.
class Video_node : public QSGGeometryNode {
public:
    Video_node() : geometry_(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4) {
        setGeometry(&geometry_);
        setMaterial(&material_);
    }
    QSGGeometry geometry_;
    Video_material material_;
};

} // namespace

Video_renderer_item::Video_renderer_item(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick does not call updatePaintNode for the item.
    setFlag(ItemHasContents, true);
    // The render thread first meets the item in updatePaintNode, handed
    // over by the scene graph's own synchronisation.
    util::handing_over(this);
}

Video_renderer_item::~Video_renderer_item() {
    // The render thread last set these under the lock; they go under it too.
    std::lock_guard lock(mutex_);
    pending_ = Video_frame();
    shown_ = Video_frame();
}

void Video_renderer_item::setOpengl(bool on) {
    if (opengl_.exchange(on) == on) return;
    emit openglChanged();
}

Video_renderer_item::FillMode Video_renderer_item::fillMode() const {
    std::lock_guard lock(mutex_);
    return static_cast<FillMode>(fill_mode_);
}

// The casts here and in fillMode rely on FillMode and Fill_mode having equal numbers; a mode added
// to one needs the same number in the other.
void Video_renderer_item::setFillMode(FillMode mode) { set_fill_mode(static_cast<Fill_mode>(mode)); }

void Video_renderer_item::set_fill_mode(Fill_mode mode) {
    {
        std::lock_guard lock(mutex_);
        if (fill_mode_ == mode) return;
        fill_mode_ = mode;
    }
    // Emitted after the lock is released: a slot that reads fillMode() takes the same
    // non-recursive mutex and would deadlock.
    emit fillModeChanged();
    update();
}

QColor Video_renderer_item::backgroundColor() const {
    std::lock_guard lock(mutex_);
    return background_;
}

void Video_renderer_item::setBackgroundColor(const QColor& colour) {
    {
        std::lock_guard lock(mutex_);
        if (background_ == colour) return;
        background_ = colour;
    }
    emit backgroundColorChanged();
    update();
}

void Video_renderer_item::set_out_aspect_ratio(double ratio) {
    std::lock_guard lock(mutex_);
    out_aspect_ratio_ = ratio;
}

bool Video_renderer_item::is_supported(int format) const {
    const auto layout = layout_of(format);
    // With opengl off, YUV formats are reported as unsupported, which makes target_pixel_format
    // fall back to the preferred format.
    return layout && (opengl() || layout->layout == Plane_layout::packed_rgb);
}

void Video_renderer_item::receive(const Video_frame& frame) {
    {
        std::lock_guard lock(mutex_);
        pending_ = frame;
    }
    // One posted update serves every frame that arrives before it runs.
    if (!update_posted_.exchange(true))
        posted_.post([this] { update(); });
}

QSGNode* Video_renderer_item::updatePaintNode(QSGNode* old, UpdatePaintNodeData* /*data*/) {
    util::handed_over(this);
    auto* background = static_cast<QSGSimpleRectNode*>(old);
    if (background == nullptr) {
        background = new QSGSimpleRectNode();
        auto* video = new Video_node();
        // The child is deleted with the background node and is drawn after it, hence on top.
        video->setFlag(QSGNode::OwnedByParent, true);
        background->appendChildNode(video);
    }
    auto* video = static_cast<Video_node*>(background->firstChild());

    Video_frame frame;
    Fill_mode mode;
    double out_aspect;
    double picture_aspect = 0;  // of the picture on screen
    bool showing = false;
    // The item's size, read without a virtual call: the render thread
    // calls nothing virtual on an item whose destruction only the scene
    // graph's synchronisation orders after this.
    const QRectF bounds(0, 0, width(), height());
    {
        std::lock_guard lock(mutex_);
        // Cleared in the same locked section that takes the frame: a frame stored earlier is taken
        // now, and one stored later finds the flag down and posts a new update. Clearing it after
        // the section could leave such a frame waiting without a repaint.
        update_posted_ = false;
        frame = std::move(pending_);
        // Emptied explicitly, so that a repaint without a new frame does not upload an old one
        // again.
        pending_ = Video_frame();
        // With no new frame, as after a resize, shown_ keeps describing the picture already in the
        // textures.
        if (frame.is_valid()) shown_ = frame;
        if (shown_.is_valid() && shown_.height() > 0) {
            const AVRational sar = shown_.handle()->sample_aspect_ratio;
            // An unknown sample aspect ratio counts as square pixels. A 720 by 576 frame with
            // 16:15 pixels gives 1.25 * 16 / 15, about 1.333.
            const double pixel = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
            picture_aspect = pixel * shown_.width() / shown_.height();
        }
        showing = shown_.is_valid();
        mode = fill_mode_;
        out_aspect = out_aspect_ratio_;
        background->setColor(background_);
    }
    background->setRect(bounds);
    // The local `frame` is used from here on, so receive is not held up by the lock while the
    // planes are uploaded.
    if (frame.is_valid()) {
        if (const auto layout = layout_of(frame.pixel_format())) {
            video->material_.layout = layout->layout;
            set_colour_conversion(video->material_, *frame.handle());
            upload(video->material_, *layout, *frame.handle());
            video->markDirty(QSGNode::DirtyMaterial);
            ++frames_drawn_;
            // The signal is emitted through posted_ on the item's thread; the count may have
            // advanced again by the time a slot reads it.
            posted_.post([this] { emit framesDrawnChanged(); });
        }
    }
    const double aspect = out_aspect > 0 ? out_aspect : picture_aspect;
    if (showing) {
        place(video->geometry_, bounds, aspect, mode);
    } else {
        // Before the first frame the quad has no area, so the background alone is visible.
        QSGGeometry::updateTexturedRectGeometry(&video->geometry_, QRectF(), QRectF());
    }
    video->markDirty(QSGNode::DirtyGeometry);
    return background;
}

} // namespace tavin::gui::media
