/*
 * Converts a texture to a BT.709 limited-range I420 frame on the GPU and reads the result back
 * into plain memory. The trick is an RGBA8 target whose bytes, taken row by row, already are the
 * Y, U and V planes, so three draws and one read-back give a finished frame. create builds the
 * programs, target and samplers for one context and one size; read then runs once a frame with
 * that same context current. Because the context is shared with other drawing code, each read
 * brackets its work with Saved_state. Failure shows as a null reader or a false read, never as an
 * exception thrown here.
 */
#include "tavin/gui/qml/i420_reader.h"

#include <string>
#include <utility>

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QVector2D>
#include <QVector3D>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"

#include "tavin/gui/qml/detail/pixel_pack_names.h"

#ifndef GL_VERTEX_ARRAY_BINDING
// Saved_state needs this query name, which the GL headers in use may lack.
#define GL_VERTEX_ARRAY_BINDING 0x85B5
#endif
#ifndef GL_SAMPLER_BINDING
#define GL_SAMPLER_BINDING 0x8919
#endif

namespace tavin::gui::qml {

namespace {

// One triangle over the whole target, made from the vertex number alone.
constexpr const char* vertex_body = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Each plane is drawn by a program of its own into its band of the target:
// a software rasterizer runs both sides of every branch, so one program
// choosing the plane per fragment cost twice the fetches.
//
// Target rows [0, h): four luma samples a pixel, fetched at texel centres
// through a nearest sampler.
constexpr const char* luma_body = R"(
uniform sampler2D source;
uniform vec2 texel;  // 1 / size
out vec4 color;
const vec3 kY = vec3(0.2126, 0.7152, 0.0722) * (219.0 / 255.0);
const float kY0 = 16.0 / 255.0;
float luma(float x, float y) { return kY0 + dot(kY, texture(source, vec2(x, y) * texel).rgb); }
void main() {
    float x = floor(gl_FragCoord.x) * 4.0 + 0.5;
    float y = gl_FragCoord.y;
    color = vec4(luma(x, y), luma(x + 1.0, y), luma(x + 2.0, y), luma(x + 3.0, y));
}
)";

// Target rows [h, h + h/4): the U plane, [h + h/4, h + h/2): the V plane,
// drawn by this program once each with the plane's row and coefficients.
// Every target row of w/4 pixels holds two chroma rows of w/2 samples;
// each sample is the 2 x 2 block averaged by one linear fetch at its
// centre.
constexpr const char* chroma_body = R"(
uniform sampler2D source;
uniform vec2 texel;      // 1 / size
uniform float first;     // the plane's first target row
uniform float per_row;   // target pixels a chroma row: w / 8
uniform vec3 weights;    // (B - Y) / 1.8556 or (R - Y) / 1.5748, times 224 / 255
out vec4 color;
float chroma(float x, float y) { return 128.0 / 255.0 + dot(weights, texture(source, vec2(x, y) * texel).rgb); }
void main() {
    float ox = floor(gl_FragCoord.x);
    float second = ox >= per_row ? 1.0 : 0.0;
    float y = 2.0 * (2.0 * (floor(gl_FragCoord.y) - first) + second) + 1.0;
    float x = 8.0 * (ox - second * per_row) + 1.0;
    color = vec4(chroma(x, y), chroma(x + 2.0, y), chroma(x + 4.0, y), chroma(x + 6.0, y));
}
)";

// BT.709 limited range: chroma weights of (R, G, B).
constexpr float kr = 0.2126f;
constexpr float kg = 0.7152f;
constexpr float kb = 0.0722f;
// Limited-range chroma spans 224 of the 255 code steps, from 16 to 240 around the middle at 128.
constexpr float chroma_scale = 224.0f / 255.0f;
// The three weights sum to 0, so any grey gives exactly 128. Pure blue gives 0.9278 * 0.8784 /
// 1.8556 = 0.439, which with 128 / 255 added is 240 / 255, the top of the range.
const QVector3D u_weights = QVector3D(-kr, -kg, 1.0f - kb) * (chroma_scale / 1.8556f);
const QVector3D v_weights = QVector3D(1.0f - kr, -kg, -kb) * (chroma_scale / 1.5748f);

void warn(const std::string& text) {
    log::Entry(log::Severity::Warning).write(prefix_message(Text("I420_reader"), Text(text)));
}

// The GL state a read changes, put back when it ends.
class Saved_state {
public:
    // The order matters: the active unit is noted before unit 0 is selected, and the texture and
    // sampler queries come after, since they answer for the active unit and read changes unit 0.
    explicit Saved_state(QOpenGLExtraFunctions& gl) : gl_(gl) {
        gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
        gl.glGetIntegerv(GL_VIEWPORT, viewport_);
        gl.glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        gl.glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertex_array_);
        gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &active_texture_);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        gl.glGetIntegerv(GL_SAMPLER_BINDING, &sampler_);
        gl.glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer_);
        gl.glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment_);
        gl.glGetBooleanv(GL_COLOR_WRITEMASK, color_mask_);
        for (std::size_t i = 0; i < std::size(capabilities); ++i) enabled_[i] = gl.glIsEnabled(capabilities[i]);
    }
    // Runs with unit 0 still active, as read leaves it, so the texture binding goes back to unit 0
    // before the caller's active unit is selected again.
    ~Saved_state() {
        for (std::size_t i = 0; i < std::size(capabilities); ++i)
            enabled_[i] ? gl_.glEnable(capabilities[i]) : gl_.glDisable(capabilities[i]);
        gl_.glColorMask(color_mask_[0], color_mask_[1], color_mask_[2], color_mask_[3]);
        gl_.glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment_);
        gl_.glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffer_);
        gl_.glBindSampler(0, sampler_);
        gl_.glBindTexture(GL_TEXTURE_2D, texture_);
        gl_.glActiveTexture(active_texture_);
        gl_.glBindVertexArray(vertex_array_);
        gl_.glUseProgram(program_);
        gl_.glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    // A copy would put the state back a second time, at a moment when it may have changed again.
    Saved_state(const Saved_state&) = delete;
    Saved_state& operator=(const Saved_state&) = delete;

private:
    // The same capabilities that read disables. One added there must be added here too, or it
    // stays off for whatever draws next.
    static constexpr GLenum capabilities[] = {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_CULL_FACE};

    QOpenGLExtraFunctions& gl_;
    GLint framebuffer_ = 0;
    GLint viewport_[4] = {0, 0, 0, 0};
    GLint program_ = 0;
    GLint vertex_array_ = 0;
    GLint active_texture_ = GL_TEXTURE0;
    GLint texture_ = 0;
    GLint sampler_ = 0;
    GLint pack_buffer_ = 0;
    GLint pack_alignment_ = 4;
    GLboolean color_mask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean enabled_[std::size(capabilities)] = {};
};

} // namespace

// The width must divide by 8 because a target row of w/4 pixels is split into two chroma rows of
// w/8 pixels; the height by 4 because each chroma plane takes h/4 rows. 1920 x 1080 passes; 1366 x
// 768 does not, as 1366 leaves 6.
bool I420_reader::supports(const QOpenGLContext& context, const QSize& size) {
    if (size.width() <= 0 || size.height() <= 0 || size.width() % 8 != 0 || size.height() % 4 != 0) return false;
    const QSurfaceFormat format = context.format();
    // These minimums match the shader headers in create and are the first versions with sampler
    // objects. The pair compares major before minor, so 4.1 passes and 3.2 fails.
    return context.isOpenGLES() ? format.majorVersion() >= 3 : format.version() >= qMakePair(3, 3);
}

// Needs the context current. Null means the caller has to read RGBA instead; Gst_muxer does not
// try again until the context or the size changes.
std::unique_ptr<I420_reader> I420_reader::create(QOpenGLContext& context, const QSize& size) {
    if (!supports(context, size)) return nullptr;
    // Made before any GL name, so that every early return below releases through the destructor
    // what has been made so far.
    std::unique_ptr<I420_reader> reader(new I420_reader(context, size));
    // The bodies are shared by desktop GL and GLES, so the version line, which must come first, is
    // put in front here. GLES fragment shaders also have no default float precision.
    const char* header = context.isOpenGLES() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                              : "#version 330 core\n";
    for (auto [program, body] : {std::pair{reader->luma_.get(), luma_body}, std::pair{reader->chroma_.get(), chroma_body}}) {
        if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, QByteArray(header) + vertex_body) ||
            !program->addShaderFromSourceCode(QOpenGLShader::Fragment, QByteArray(header) + body) ||
            !program->link()) {
            warn("the conversion shader does not build (" + program->log().toStdString() +
                 "); frames are read as RGBA");
            return nullptr;
        }
    }
    QOpenGLExtraFunctions& gl = *context.extraFunctions();
    // Creation changes just these two bindings, so they are kept by hand instead of through
    // Saved_state.
    GLint previous_texture = 0;
    GLint previous_framebuffer = 0;
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_framebuffer);
    gl.glGenTextures(1, &reader->target_);
    gl.glBindTexture(GL_TEXTURE_2D, reader->target_);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Four bytes a pixel make w/4 pixels one row of w bytes, and h * 3/2 rows hold all planes. For
    // 1920 x 1080 that is 480 x 1620 pixels, or 3110400 bytes.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width() / 4, size.height() * 3 / 2, 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, nullptr);
    gl.glGenFramebuffers(1, &reader->framebuffer_);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, reader->framebuffer_);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, reader->target_, 0);
    // Checked while the framebuffer is bound, but acted on only at the end, after the caller's
    // bindings are back.
    const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, previous_framebuffer);
    gl.glBindTexture(GL_TEXTURE_2D, previous_texture);
    // No attributes are ever set on it; a core profile just refuses to draw without a vertex array
    // bound.
    gl.glGenVertexArrays(1, &reader->vertex_array_);
    // The filters chosen here whatever the texture's own: luma is fetched
    // exactly, chroma averaged by the linear filter.
    gl.glGenSamplers(2, reader->samplers_);
    for (int i = 0; i < 2; ++i) {
        const GLint filter = i == 0 ? GL_NEAREST : GL_LINEAR;
        gl.glSamplerParameteri(reader->samplers_[i], GL_TEXTURE_MIN_FILTER, filter);
        gl.glSamplerParameteri(reader->samplers_[i], GL_TEXTURE_MAG_FILTER, filter);
        gl.glSamplerParameteri(reader->samplers_[i], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glSamplerParameteri(reader->samplers_[i], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (!complete) {
        warn("the conversion target is incomplete; frames are read as RGBA");
        return nullptr;
    }
    return reader;
}

// The context is kept by pointer and not owned. The size is fixed for the reader's life, since the
// target is allocated for it.
I420_reader::I420_reader(QOpenGLContext& context, const QSize& size)
    : context_(&context),
      size_(size),
      luma_(std::make_unique<QOpenGLShaderProgram>()),
      chroma_(std::make_unique<QOpenGLShaderProgram>()) {}

I420_reader::~I420_reader() {
    // Elsewhere the names stay with the context and go with it.
    if (QOpenGLContext::currentContext() != context_) return;
    QOpenGLExtraFunctions& gl = *context_->extraFunctions();
    if (vertex_array_ != 0) gl.glDeleteVertexArrays(1, &vertex_array_);
    // Both samplers are generated in one call, so the first name answers for the pair.
    if (samplers_[0] != 0) gl.glDeleteSamplers(2, samplers_);
    if (framebuffer_ != 0) gl.glDeleteFramebuffers(1, &framebuffer_);
    if (target_ != 0) gl.glDeleteTextures(1, &target_);
}

// `out` must have room for w * h * 3/2 bytes. After false its content is not a usable frame, and
// read_i420 drops the buffer.
bool I420_reader::read(unsigned texture, std::uint8_t* out) {
    QOpenGLExtraFunctions& gl = *context_->extraFunctions();
    // Destroyed after the return value has been computed, so the final error check covers the
    // conversion and not the restoring.
    const Saved_state saved(gl);
    // Errors left by earlier drawing are drained first; otherwise they would be taken for a
    // failure of this read.
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    const int width = size_.width() / 4;
    const int height = size_.height();
    const QVector2D texel(1.0f / float(size_.width()), 1.0f / float(size_.height()));
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Blending would mix in the previous frame, and a leftover scissor box would cut away parts of
    // the planes.
    for (GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_CULL_FACE})
        gl.glDisable(capability);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glBindVertexArray(vertex_array_);

    luma_->bind();
    luma_->setUniformValue("source", 0);
    luma_->setUniformValue("texel", texel);
    // A bound sampler overrides the texture's own filter and wrap settings, so the source texture
    // is left unmodified.
    gl.glBindSampler(0, samplers_[0]);
    gl.glViewport(0, 0, width, height);
    // Vertex numbers 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), a triangle that covers the
    // whole viewport, which in turn confines it to the band.
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);

    chroma_->bind();
    chroma_->setUniformValue("source", 0);
    chroma_->setUniformValue("texel", texel);
    // For a width of 1920 this is 240: target pixels 0 to 239 hold one chroma row and 240 to 479
    // the next.
    chroma_->setUniformValue("per_row", float(size_.width() / 8));
    // Chroma is fetched at the corner where four texels meet, such as (1, 1), so the linear filter
    // weights each by a quarter.
    gl.glBindSampler(0, samplers_[1]);
    const int quarter = height / 4;
    // For a height of 1080, U starts at row 1080 and V at row 1350. The shader needs `first`
    // because gl_FragCoord counts from the target's origin, not the viewport's.
    for (auto [first, weights] : {std::pair{height, u_weights}, std::pair{height + quarter, v_weights}}) {
        chroma_->setUniformValue("first", float(first));
        chroma_->setUniformValue("weights", weights);
        gl.glViewport(0, first, width, quarter);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // With a pack buffer bound, glReadPixels would take `out` as an offset into that buffer
    // instead of an address.
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // A row is w bytes, a multiple of 8, so the alignment adds no padding between rows and the
    // planes stay contiguous.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glReadPixels(0, 0, width, height * 3 / 2, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return gl.glGetError() == GL_NO_ERROR;
}

} // namespace tavin::gui::qml
