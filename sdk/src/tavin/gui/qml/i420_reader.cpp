#include "tavin/gui/qml/i420_reader.h"

#include <string>

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"

#include "tavin/gui/qml/detail/pixel_pack_names.h"

#ifndef GL_VERTEX_ARRAY_BINDING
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

// Target rows [0, h): four luma samples a pixel. Rows [h, h + h/4): the U
// plane, [h + h/4, h + h/2): the V plane, two chroma rows (w/2 samples
// each) in every target row of w/4 pixels.
constexpr const char* fragment_body = R"(
uniform sampler2D source;
uniform ivec2 size;
out vec4 color;
const vec3 kY = vec3(0.2126, 0.7152, 0.0722);
vec3 texel(int x, int y) { return texelFetch(source, ivec2(x, y), 0).rgb; }
float luma(int x, int y) { return (16.0 + 219.0 * dot(kY, texel(x, y))) / 255.0; }
// The 2 x 2 block from (x, y) on, averaged by one linear fetch at its centre.
float chroma(int x, int y, bool v) {
    vec3 c = texture(source, vec2(float(x + 1), float(y + 1)) / vec2(size)).rgb;
    float l = dot(kY, c);
    float d = v ? (c.r - l) / 1.5748 : (c.b - l) / 1.8556;
    return (128.0 + 224.0 * d) / 255.0;
}
void main() {
    int ox = int(gl_FragCoord.x);
    int oy = int(gl_FragCoord.y);
    if (oy < size.y) {
        int x = ox * 4;
        color = vec4(luma(x, oy), luma(x + 1, oy), luma(x + 2, oy), luma(x + 3, oy));
        return;
    }
    int r = oy - size.y;
    int quarter = size.y / 4;
    bool v = r >= quarter;
    if (v) r -= quarter;
    int perRow = size.x / 8;
    int second = ox / perRow;
    int y = 2 * (2 * r + second);
    int x = 2 * 4 * (ox - second * perRow);
    color = vec4(chroma(x, y, v), chroma(x + 2, y, v), chroma(x + 4, y, v), chroma(x + 6, y, v));
}
)";

void warn(const std::string& text) {
    log::Entry(log::Severity::Warning).write(prefix_message(Text("I420_reader"), Text(text)));
}

// The GL state a read changes, put back when it ends.
class Saved_state {
public:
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
    Saved_state(const Saved_state&) = delete;
    Saved_state& operator=(const Saved_state&) = delete;

private:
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

bool I420_reader::supports(const QOpenGLContext& context, const QSize& size) {
    if (size.width() <= 0 || size.height() <= 0 || size.width() % 8 != 0 || size.height() % 4 != 0) return false;
    const QSurfaceFormat format = context.format();
    return context.isOpenGLES() ? format.majorVersion() >= 3 : format.version() >= qMakePair(3, 3);
}

std::unique_ptr<I420_reader> I420_reader::create(QOpenGLContext& context, const QSize& size) {
    if (!supports(context, size)) return nullptr;
    std::unique_ptr<I420_reader> reader(new I420_reader(context, size));
    const char* header = context.isOpenGLES() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                              : "#version 330 core\n";
    auto& program = *reader->program_;
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, QByteArray(header) + vertex_body) ||
        !program.addShaderFromSourceCode(QOpenGLShader::Fragment, QByteArray(header) + fragment_body) ||
        !program.link()) {
        warn("the conversion shader does not build (" + program.log().toStdString() + "); frames are read as RGBA");
        return nullptr;
    }
    QOpenGLExtraFunctions& gl = *context.extraFunctions();
    GLint previous_texture = 0;
    GLint previous_framebuffer = 0;
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_framebuffer);
    gl.glGenTextures(1, &reader->target_);
    gl.glBindTexture(GL_TEXTURE_2D, reader->target_);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width() / 4, size.height() * 3 / 2, 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, nullptr);
    gl.glGenFramebuffers(1, &reader->framebuffer_);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, reader->framebuffer_);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, reader->target_, 0);
    const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, previous_framebuffer);
    gl.glBindTexture(GL_TEXTURE_2D, previous_texture);
    gl.glGenVertexArrays(1, &reader->vertex_array_);
    // Linear whatever the texture's own filter: chroma is averaged by it.
    gl.glGenSamplers(1, &reader->sampler_);
    gl.glSamplerParameteri(reader->sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glSamplerParameteri(reader->sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glSamplerParameteri(reader->sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glSamplerParameteri(reader->sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!complete) {
        warn("the conversion target is incomplete; frames are read as RGBA");
        return nullptr;
    }
    return reader;
}

I420_reader::I420_reader(QOpenGLContext& context, const QSize& size)
    : context_(&context), size_(size), program_(std::make_unique<QOpenGLShaderProgram>()) {}

I420_reader::~I420_reader() {
    // Elsewhere the names stay with the context and go with it.
    if (QOpenGLContext::currentContext() != context_) return;
    QOpenGLExtraFunctions& gl = *context_->extraFunctions();
    if (vertex_array_ != 0) gl.glDeleteVertexArrays(1, &vertex_array_);
    if (sampler_ != 0) gl.glDeleteSamplers(1, &sampler_);
    if (framebuffer_ != 0) gl.glDeleteFramebuffers(1, &framebuffer_);
    if (target_ != 0) gl.glDeleteTextures(1, &target_);
}

bool I420_reader::read(unsigned texture, std::uint8_t* out) {
    QOpenGLExtraFunctions& gl = *context_->extraFunctions();
    const Saved_state saved(gl);
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    const int width = size_.width() / 4;
    const int height = size_.height() * 3 / 2;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.glViewport(0, 0, width, height);
    for (GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_CULL_FACE})
        gl.glDisable(capability);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    program_->bind();
    program_->setUniformValue("source", 0);
    gl.glUniform2i(program_->uniformLocation("size"), size_.width(), size_.height());
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glBindSampler(0, sampler_);
    gl.glBindVertexArray(vertex_array_);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return gl.glGetError() == GL_NO_ERROR;
}

} // namespace tavin::gui::qml
