#pragma once
// tavin::gui::qml::read_texture_rgba: reads level 0 of a 2D texture back as
// RGBA bytes, rows from the texture's first row on, through a framebuffer
// object of its own and glReadPixels. Only calls that OpenGL 3.3 core and
// OpenGL ES 3.0 share are used. Needs the context current on the calling
// thread; the framebuffer, pack-buffer and pack-alignment state it touches
// is restored.
//
// False when the texture cannot be attached as a colour buffer (the
// framebuffer is incomplete); `out` is then left as it was.

#include <cstdint>

class QOpenGLContext;
class QSize;

namespace tavin::gui::qml {

bool read_texture_rgba(QOpenGLContext& context, unsigned texture, const QSize& size, std::uint8_t* out);

} // namespace tavin::gui::qml
