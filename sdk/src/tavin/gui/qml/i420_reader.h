#pragma once
// tavin::gui::qml::I420_reader: reads an RGBA texture back as one I420
// frame (BT.709, limited range, chroma averaged over each 2 × 2 block by
// one linear fetch),
// converted on the GPU: two shaders draw the three planes into a framebuffer
// a quarter as wide as the frame, four samples in each RGBA pixel, so that
// glReadPixels hands over the frame in GStreamer's I420 layout, a third of
// the bytes of the RGBA picture, and nothing is left to convert on the CPU.
// Rows follow the texture's own order, as read_texture_rgba reads them.
//
// Needs OpenGL 3.3 or OpenGL ES 3.0 (gl_VertexID, sampler objects) and a frame
// whose width is a multiple of 8 and height a multiple of 4 (supports()).
// Made, used and destroyed on the thread where its context is current; the
// GL state it touches is restored after each read.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <QSize>

class QOpenGLContext;
class QOpenGLShaderProgram;

namespace tavin::gui::qml {

class I420_reader {
public:
    static bool supports(const QOpenGLContext& context, const QSize& size);
    static std::size_t frame_bytes(const QSize& size) {
        return std::size_t(size.width()) * std::size_t(size.height()) * 3 / 2;
    }

    // Null when the shader does not build in this context.
    static std::unique_ptr<I420_reader> create(QOpenGLContext& context, const QSize& size);
    ~I420_reader();

    const QOpenGLContext* context() const noexcept { return context_; }
    QSize size() const noexcept { return size_; }

    // Converts level 0 of `texture` (of size()) into frame_bytes() at `out`.
    bool read(unsigned texture, std::uint8_t* out);

private:
    I420_reader(QOpenGLContext& context, const QSize& size);

    QOpenGLContext* context_;
    QSize size_;
    std::unique_ptr<QOpenGLShaderProgram> luma_;
    std::unique_ptr<QOpenGLShaderProgram> chroma_;
    unsigned vertex_array_ = 0;
    unsigned framebuffer_ = 0;
    unsigned target_ = 0;
    unsigned samplers_[2] = {0, 0};  // nearest for luma, linear for chroma
};

} // namespace tavin::gui::qml
