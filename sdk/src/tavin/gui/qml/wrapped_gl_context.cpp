/*
 * Reads the type of Qt's native handle to tell GLX from EGL, obtains a GStreamer display for it,
 * and wraps the native context with the API that Qt reports. The wrapper does not own the native
 * context, so the Qt context has to stay alive while the wrapper is in use.
 */
#include "tavin/gui/qml/wrapped_gl_context.h"

#include <QOpenGLContext>
#include <QVariant>
// The platform headers name EGL and GLX types without including them.
#include <EGL/egl.h>
#include <QtPlatformHeaders/QEGLNativeContext>
#include <QtPlatformHeaders/QGLXNativeContext>

#include <gst/gl/egl/gstgldisplay_egl.h>
#include <gst/gl/gl.h>
#include <gst/gl/x11/gstgldisplay_x11.h>

namespace tavin::gui::qml {

namespace {

// Takes over the caller's reference to display. The wrapped context holds its own, so this one is
// released whether or not wrapping succeeded.
Gl_context_ptr wrap(GstGLDisplay* display, guintptr handle, GstGLPlatform platform, GstGLAPI api) {
    if (display == nullptr) return {};
    GstGLContext* wrapped = gst_gl_context_new_wrapped(display, handle, platform, api);
    gst_object_unref(display);
    if (wrapped == nullptr) return {};
    // Transfer full; sink it if GStreamer left it floating.
    if (g_object_is_floating(wrapped)) g_object_ref_sink(wrapped);
    return Gl_context_ptr::adopt(wrapped);
}

GstGLAPI api_of(const QOpenGLContext& context) {
    if (context.isOpenGLES()) return GST_GL_API_GLES2;
    // Only a core profile counts as OPENGL3: a 3.3 core context gives OPENGL3, while a
    // compatibility context or one without a profile, such as 2.1, gives OPENGL.
    return context.format().profile() == QSurfaceFormat::CoreProfile ? GST_GL_API_OPENGL3 : GST_GL_API_OPENGL;
}

} // namespace

Gl_context_ptr wrap_gl_context(QOpenGLContext& context) {
    const QVariant native = context.nativeHandle();
    if (native.userType() == qMetaTypeId<QGLXNativeContext>()) {
        const auto glx = native.value<QGLXNativeContext>();
        // Qt's GLX handle may come without its display: a new default one.
        auto* display = glx.display() != nullptr ? GST_GL_DISPLAY(gst_gl_display_x11_new_with_display(glx.display()))
                                                 : gst_gl_display_new();
        return wrap(display, reinterpret_cast<guintptr>(glx.context()), GST_GL_PLATFORM_GLX, api_of(context));
    }
    if (native.userType() == qMetaTypeId<QEGLNativeContext>()) {
        const auto egl = native.value<QEGLNativeContext>();
        auto* display = GST_GL_DISPLAY(gst_gl_display_egl_new_with_egl_display(egl.display()));
        return wrap(display, reinterpret_cast<guintptr>(egl.context()), GST_GL_PLATFORM_EGL, api_of(context));
    }
    return {};
}

} // namespace tavin::gui::qml
