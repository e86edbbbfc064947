#pragma once
// tavin::prj::qt::scenegraph::view_coverage: a conservative bound of where a
// view program can draw anything in its layer, so that a renderer draws
// (and composes) only there. A rectilinear camera's picture lies inside the
// pyramid through the corners of its image, any other camera's inside a
// cone about its axis whose half angle follows from its lens; an
// equirectangular view sees either inside a box of yaw and pitch, split in
// two where it crosses the view's back. Pixels outside the rectangles are
// invalid in the view program: they are transparent black.
//
// Pure, any thread.

#include <optional>
#include <vector>

#include <QRect>
#include <QSize>

#include "tavin/prj/qt/scenegraph/shader_context.h"
#include "tavin/prj/qt/scenegraph/view_computation.h"

namespace tavin::prj::qt::scenegraph {

// Rectangles of a layer of `size` pixels, in GL window coordinates (x
// right, y up from the layer's first row), outside which the view program
// built from `context` draws only transparent black. None when no bound is
// known (the whole layer); an empty list when nothing can be drawn.
std::optional<std::vector<QRect>> view_coverage(const View_computation& computation, const Shader_context& context,
                                                QSize size);

// The rectangles upside down in a picture of the given height.
std::vector<QRect> flipped(const std::vector<QRect>& rects, int height);

} // namespace tavin::prj::qt::scenegraph
