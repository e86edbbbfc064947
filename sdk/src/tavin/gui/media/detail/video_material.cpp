/*
 * Draws video frames in Qt's scene graph straight from their plane textures, converting YUV to RGB
 * on the graphics card. A Video_material carries the textures, the layout and the colour
 * conversion; its type() makes the scene graph keep one Video_shader per layout, and that shader's
 * updateState loads the material's values before drawing. The sampler names, texture units and
 * order of `textures` must agree: plane i is read from unit i, where textures[i] is bound.
 */
#include "tavin/gui/media/detail/video_material.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSGMaterialShader>

namespace tavin::gui::media::detail {

namespace {

const char* const vertex_shader = R"(
attribute highp vec4 vertex;
attribute highp vec2 texcoord;
uniform highp mat4 matrix;
varying highp vec2 coord;
void main() {
    coord = texcoord;
    gl_Position = matrix * vertex;
})";

// Each plane is a texture of its own, read through its red channel. The offset is taken off before
// the matrix is applied, and the clamp cuts results outside the RGB range. Multiplying the whole
// vector by the opacity gives the premultiplied alpha the scene graph expects.
const char* const planar_fragment = R"(
uniform sampler2D plane0;
uniform sampler2D plane1;
uniform sampler2D plane2;
uniform lowp float opacity;
uniform mediump mat3 colour_matrix;
uniform mediump vec3 colour_offset;
varying highp vec2 coord;
void main() {
    mediump vec3 yuv = vec3(texture2D(plane0, coord).r, texture2D(plane1, coord).r, texture2D(plane2, coord).r);
    gl_FragColor = vec4(clamp(colour_matrix * (yuv - colour_offset), 0.0, 1.0), 1.0) * opacity;
})";

// Both chroma values come from one texture, the first in red and the second in alpha, which is how
// a luminance-alpha texture presents its two channels.
const char* const semi_planar_fragment = R"(
uniform sampler2D plane0;
uniform sampler2D plane1;
uniform lowp float opacity;
uniform mediump mat3 colour_matrix;
uniform mediump vec3 colour_offset;
varying highp vec2 coord;
void main() {
    mediump vec4 uv = texture2D(plane1, coord);
    mediump vec3 yuv = vec3(texture2D(plane0, coord).r, uv.r, uv.a);
    gl_FragColor = vec4(clamp(colour_matrix * (yuv - colour_offset), 0.0, 1.0), 1.0) * opacity;
})";

// The texture already holds RGB, so there are no colour uniforms; its own alpha is ignored and the
// picture is opaque.
const char* const packed_fragment = R"(
uniform sampler2D plane0;
uniform lowp float opacity;
varying highp vec2 coord;
void main() {
    gl_FragColor = vec4(texture2D(plane0, coord).rgb, 1.0) * opacity;
})";

// The program for one layout. It is shared by the materials of that layout, so it keeps only
// uniform locations and takes the rest from the material at each update.
class Video_shader : public QSGMaterialShader {
public:
    explicit Video_shader(Plane_layout layout) : layout_(layout) {}

    const char* vertexShader() const override { return vertex_shader; }
    const char* fragmentShader() const override {
        switch (layout_) {
        case Plane_layout::planar_yuv: return planar_fragment;
        case Plane_layout::semi_planar_yuv: return semi_planar_fragment;
        case Plane_layout::packed_rgb: break;
        }
        return packed_fragment;
    }
    const char* const* attributeNames() const override {
        // The position in this list is the attribute's index in the geometry, so vertices must
        // supply the position first and the texture coordinate second. The null ends the list.
        static const char* const names[] = {"vertex", "texcoord", nullptr};
        return names;
    }

    void updateState(const RenderState& state, QSGMaterial* next, QSGMaterial* /*previous*/) override {
        auto* material = static_cast<Video_material*>(next);
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        if (state.isMatrixDirty()) program()->setUniformValue(matrix_, state.combinedMatrix());
        if (state.isOpacityDirty()) program()->setUniformValue(opacity_, state.opacity());
        if (layout_ != Plane_layout::packed_rgb) {
            // Set at every update, since the previous material drawn with this program may have
            // had another conversion.
            program()->setUniformValue(colour_matrix_, material->colour_matrix);
            program()->setUniformValue(colour_offset_, material->colour_offset);
        }
        const int planes = layout_ == Plane_layout::planar_yuv ? 3 : layout_ == Plane_layout::semi_planar_yuv ? 2 : 1;
        // Counts down so that unit 0 is the active one at the end, as other scene graph materials
        // expect; for three planes the order is 2, 1, 0.
        for (int i = planes - 1; i >= 0; --i) {
            gl->glActiveTexture(GL_TEXTURE0 + i);
            gl->glBindTexture(GL_TEXTURE_2D, material->textures[i]);
        }
    }

private:
    void initialize() override {
        matrix_ = program()->uniformLocation("matrix");
        opacity_ = program()->uniformLocation("opacity");
        if (layout_ != Plane_layout::packed_rgb) {
            colour_matrix_ = program()->uniformLocation("colour_matrix");
            colour_offset_ = program()->uniformLocation("colour_offset");
        }
        const char* planes[] = {"plane0", "plane1", "plane2"};
        for (int i = 0; i < 3; ++i) {
            // A layout with fewer planes has no such sampler and yields -1, which is skipped.
            const int location = program()->uniformLocation(planes[i]);
            if (location >= 0) program()->setUniformValue(location, i);
        }
    }

    Plane_layout layout_;
    int matrix_ = -1;
    int opacity_ = -1;
    int colour_matrix_ = -1;
    int colour_offset_ = -1;
};

} // namespace

// The shaders write an alpha of 1 before opacity, so at full opacity there is nothing to blend.
Video_material::Video_material() { setFlag(Blending, false); }

Video_material::~Video_material() {
    // Deleted with its node on the render thread, whose context is current
    // then; without a context the textures went with it.
    if (QOpenGLContext* context = QOpenGLContext::currentContext())
        for (GLuint texture : textures)
            if (texture != 0) context->functions()->glDeleteTextures(1, &texture);
}

QSGMaterialType* Video_material::type() const {
    // Qt tells material types apart by address and reuses a shader for the same type, so each
    // layout needs its own element. The layout's value is the index and must stay below 3.
    static QSGMaterialType types[3];
    return &types[static_cast<int>(layout)];
}

QSGMaterialShader* Video_material::createShader() const { return new Video_shader(layout); }

// Qt compares only materials of the same type, which makes the cast valid. The order follows from
// the textures alone; 0 tells the renderer that the two can be drawn as one.
int Video_material::compare(const QSGMaterial* other) const {
    const auto* that = static_cast<const Video_material*>(other);
    return textures < that->textures ? -1 : textures == that->textures ? 0 : 1;
}

} // namespace tavin::gui::media::detail
