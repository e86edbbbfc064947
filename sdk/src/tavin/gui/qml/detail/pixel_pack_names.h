#pragma once
// The pixel pack buffer's names, which Qt's OpenGL headers leave out where
// the platform's GL header predates them; the values are fixed by GL 2.1
// and ES 3.0. The readers unbind the buffer so glReadPixels writes to
// client memory, and restore it after.

#ifndef GL_PIXEL_PACK_BUFFER
#define GL_PIXEL_PACK_BUFFER 0x88EB
#endif
#ifndef GL_PIXEL_PACK_BUFFER_BINDING
#define GL_PIXEL_PACK_BUFFER_BINDING 0x88ED
#endif
