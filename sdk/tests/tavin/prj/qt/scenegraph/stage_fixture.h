#pragma once
// What a stage leaves in a context, as plain values to compare.

#include <set>
#include <string>
#include <tuple>

#include "tavin/prj/qt/scenegraph/shader_context.h"

namespace tavin::prj::qt::scenegraph::test {

// (name, GLSL type, dynamic, literal) of every value.
using Value_set = std::set<std::tuple<std::string, std::string, bool, std::string>>;

inline Value_set values_of(const Shader_context& context)
{
    Value_set values;
    for (const auto& [name, value] : context.values)
        values.emplace(name, value.glsl_type(), value.dynamic, value.literal());
    return values;
}

inline std::string float_literal(float value) { return Shader_value{value, false, ""}.literal(); }

// Whether a refresh over the built context left its text as it was.
inline bool same_text(const Shader_context& a, const Shader_context& b)
{
    return a.functions == b.functions && a.body == b.body && a.closing == b.closing;
}

} // namespace tavin::prj::qt::scenegraph::test
