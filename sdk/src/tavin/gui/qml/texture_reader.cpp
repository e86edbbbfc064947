/*
 * Copies a texture's pixels into the caller's memory by attaching the texture to a temporary
 * framebuffer and reading from that.
 */
#include "tavin/gui/qml/texture_reader.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSize>

#include "tavin/gui/qml/detail/pixel_pack_names.h"

namespace tavin::gui::qml {

bool read_texture_rgba(QOpenGLContext& context, unsigned texture, const QSize& size, std::uint8_t* out) {
    QOpenGLFunctions* gl = context.functions();
    GLint previous_framebuffer = 0;
    GLint previous_pack_buffer = 0;
    GLint previous_alignment = 4;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_framebuffer);
    gl->glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previous_pack_buffer);
    gl->glGetIntegerv(GL_PACK_ALIGNMENT, &previous_alignment);

    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // A bound pack buffer would receive the pixels instead of `out`.
        if (previous_pack_buffer != 0) gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        // Alignment 1 rules out padding between rows, so `out` must hold width * height * 4 bytes,
        // 24 for a 3 by 2 texture. With an inherited alignment of 8, each 12-byte row would be
        // padded to 16.
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, out);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, previous_alignment);
        if (previous_pack_buffer != 0) gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, previous_pack_buffer);
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, previous_framebuffer);
    // The cleanup runs for an incomplete framebuffer as well, so a failed attachment leaves no
    // framebuffer object behind.
    gl->glDeleteFramebuffers(1, &framebuffer);
    return complete;
}

} // namespace tavin::gui::qml
