/*
 * Turns a Shader_value into GLSL text. The index of the variant's alternative selects the type
 * word and constructor, and the Numbers visitor flattens any alternative into a list of floats for
 * printing and for the finiteness check.
 */
#include "tavin/prj/qt/scenegraph/shader_value.h"

#include <cmath>
#include <iterator>

#include <fmt/format.h>

namespace tavin::prj::qt::scenegraph {

namespace {

// The numbers of any alternative, in storage order.
struct Numbers {
    template <typename Array>
    std::vector<float> operator()(const Array& array) const
    {
        return std::vector<float>(array.begin(), array.end());
    }
    std::vector<float> operator()(float value) const { return {value}; }
};

// Both tables are indexed by which(), so their order must match the alternatives of Content; a new
// alternative needs an entry in each.
const char* const type_words[] = {"float ", "vec2 ", "vec3 ", "vec4 ", "mat2 ", "mat3 ", "mat4 "};
const char* const constructors[] = {"", "vec2(", "vec3(", "vec4(", "mat2(", "mat3(", "mat4("};

} // namespace

std::string Shader_value::glsl_type() const { return type_words[value.which()]; }

std::string Shader_value::literal() const
{
    const auto numbers = boost::apply_visitor(Numbers{}, value);
    const int which = value.which();
    // Fixed notation keeps the decimal point, so a whole number such as 1 still reads as a GLSL
    // float and not as an int.
    if (which == 0)
        return fmt::format(" {:.16f} ", double(numbers.front()));
    std::string text = std::string(" ") + constructors[which];
    for (std::size_t i = 0; i < numbers.size(); ++i)
        fmt::format_to(std::back_inserter(text), "{} {:.16f}", i == 0 ? "" : ",", double(numbers[i]));
    return text + ") ";
}

std::string Shader_value::declaration() const
{
    if (dynamic)
        return "uniform highp " + glsl_type() + name + ";\n";
    return "const highp " + glsl_type() + name + " = " + literal() + ";\n";
}

bool Shader_value::finite() const
{
    for (const float number : boost::apply_visitor(Numbers{}, value))
        if (!std::isfinite(number))
            return false;
    return true;
}

} // namespace tavin::prj::qt::scenegraph
