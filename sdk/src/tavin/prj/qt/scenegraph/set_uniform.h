#pragma once
// tavin::prj::qt::scenegraph::set_uniform: hands a dynamic value to a
// linked program by its name. Kept apart so that the rest of the shader
// generation links without Qt Gui.

#include "tavin/prj/qt/scenegraph/shader_value.h"

class QOpenGLShaderProgram;

namespace tavin::prj::qt::scenegraph {

// Sets the uniform called value.name on the bound program; matrices go
// column by column, untransposed. A name the program does not use (say one
// nothing reads) changes nothing. Render thread, with the program's context
// current.
void set_uniform(QOpenGLShaderProgram& program, const Shader_value& value);

} // namespace tavin::prj::qt::scenegraph
