#pragma once
// tavin::prj::qt::scenegraph::Shader_value: one named number, vector or
// matrix of a view program. A dynamic value is declared as a uniform and
// set before every draw; any other is a constant whose literal stands in
// the program text, so changing it needs a new program.

#include <string>

#include <boost/variant.hpp>

#include "tavin/prj/qt/scenegraph/linear.h"

namespace tavin::prj::qt::scenegraph {

struct Shader_value {
    // Index order is the GLSL type: float, vec2, vec3, vec4, mat2, mat3,
    // mat4; matrices column by column.
    using Content = boost::variant<float, Vec2, Vec3, Vec4, Mat2, Mat3, Mat4>;

    Content value = 0.0f;
    bool dynamic = false;
    std::string name;

    // "float ", "vec2 ", … with one trailing blank.
    std::string glsl_type() const;
    // Each number widened to double in fixed notation with 16 decimals, in
    // storage order, with a blank before and after: " 1.0000000000000000 ",
    // " vec2( 0.5000000000000000, 1.0000000000000000) ".
    std::string literal() const;
    // "uniform highp <type><name>;\n" when dynamic, else
    // "const highp <type><name> =  <literal>;\n".
    std::string declaration() const;
    // Whether every number is finite ("nan" and "inf" do not compile).
    bool finite() const;
};

} // namespace tavin::prj::qt::scenegraph
