#pragma once
// tavin::prj::qt::scenegraph::Shader_context: what the stage generators
// contribute to one view program: GLSL function definitions (each text
// once, in byte order), the statements of main in stage order, closing
// texts (newest first) and the named values (by name). In build mode the
// stages add text and values; in refresh mode they only store their values
// again, so the text stays byte for byte as built.
//
// A value; one view renderer's, on the render thread.

#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tavin/prj/qt/scenegraph/shader_value.h"

namespace tavin::prj::qt::scenegraph {

struct Shader_context {
    std::set<std::string> functions;
    std::vector<std::string> body;
    std::deque<std::string> closing;
    std::map<std::string, Shader_value> values;
    int version = 0; // 0 desktop OpenGL, 1 OpenGL ES
    bool build = true;

    // The value stored under the name, a constant float 0 when new; its
    // name is always its key.
    Shader_value& value(const std::string& name);
    void add_function(std::string_view definition) { functions.emplace(definition); }
    void append_body(std::string statement) { body.push_back(std::move(statement)); }
    void prepend_closing(std::string text) { closing.push_front(std::move(text)); }
    // The declaration of every value, in name order.
    std::string declarations() const;
};

// The shear/shift stage's statement: the lens matrix, column by column.
extern const std::string_view shear_shift_format;
extern const std::string_view empty_closing_text;
// GLSL: shear_shift(inout vec3 point, mat3 m) applies m to (x, y, 1) of
// the running point and keeps the result as the point in the camera's own
// image, which masks and the vignetting correction measure.
extern const std::string_view shear_shift_definition;
// The shared texts open with a comment line and the stages' own definitions
// with a type word, so that in the byte order of the definitions every
// shared function comes before the functions that call it.
//
// GLSL shared by the pose stages: the plane intersection.
extern const std::string_view shared_pose_definition;
// GLSL shared by the projection stages: directions and their angles.
extern const std::string_view shared_projection_definition;

// In build mode each adds its shared definition; in refresh mode they hand
// the context on unchanged.
Shader_context add_shared_pose_definition(Shader_context context);
Shader_context add_shared_projection_definition(Shader_context context);

} // namespace tavin::prj::qt::scenegraph
