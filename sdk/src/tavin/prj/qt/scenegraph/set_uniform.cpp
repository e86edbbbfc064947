/*
 * Sends one Shader_value to a program. set_uniform applies a visitor to the variant, so the stored
 * type alone picks the setUniformValue overload: vectors go out component by component, matrices
 * through a temporary array of columns.
 */
#include "tavin/prj/qt/scenegraph/set_uniform.h"

#include <QOpenGLShaderProgram>

namespace tavin::prj::qt::scenegraph {

namespace {

struct Upload {
    QOpenGLShaderProgram& program;
    const char* name;

    void operator()(float v) const { program.setUniformValue(name, v); }
    void operator()(const Vec2& v) const { program.setUniformValue(name, v[0], v[1]); }
    void operator()(const Vec3& v) const { program.setUniformValue(name, v[0], v[1], v[2]); }
    void operator()(const Vec4& v) const { program.setUniformValue(name, v[0], v[1], v[2], v[3]); }
    void operator()(const Mat2& m) const
    {
        const GLfloat columns[2][2] = {{m[0], m[1]}, {m[2], m[3]}};
        program.setUniformValue(name, columns);
    }
    void operator()(const Mat3& m) const
    {
        const GLfloat columns[3][3] = {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}};
        program.setUniformValue(name, columns);
    }
    void operator()(const Mat4& m) const
    {
        // Storage is already column by column, so element i belongs in column i / 4, row i % 4:
        // m[13] becomes columns[3][1]. A row-first fill would hand the shader the transposed
        // matrix.
        GLfloat columns[4][4];
        for (int i = 0; i < 16; ++i)
            columns[i / 4][i % 4] = m[i];
        program.setUniformValue(name, columns);
    }
};

} // namespace

void set_uniform(QOpenGLShaderProgram& program, const Shader_value& value)
{
    boost::apply_visitor(Upload{program, value.name.c_str()}, value.value);
}

} // namespace tavin::prj::qt::scenegraph
