#pragma once
// tavin::gui::qml::wrap_gl_context: a GstGLContext wrapping a Qt OpenGL
// context, so that GStreamer's GL elements can share its textures. A GLX
// context is wrapped on Qt's X display (a new default display when Qt does
// not name it), an EGL context on Qt's EGL
// display (desktop OpenGL or OpenGL ES, as the context is). Null for other
// platforms (none here) and when GStreamer refuses the handle.

#include "tavin/gui/gst/gst_object_context.h"

typedef struct _GstGLContext GstGLContext;
class QOpenGLContext;

namespace tavin::gui::qml {

using Gl_context_ptr = Retain_ptr<GstGLContext, gui::gst::gst_object_context>;

Gl_context_ptr wrap_gl_context(QOpenGLContext& context);

} // namespace tavin::gui::qml
