/*
 * Assembles a fragment program from GLSL pieces, one stage at a time. In build mode a stage adds
 * its function, a statement calling it and a closing text; statements run in the order the stages
 * were applied and communicate through shader variables such as t_particle, t_valid, t_colour and
 * t_weight. Distortion and shear-shift print their numbers into the text, so a change there needs
 * a new program. Masks and vignetting put theirs into named context values, which are set in both
 * modes and can change without new text.
 */
#include "tavin/prj/qt/scenegraph/image_stages.h"

#include <cmath>

#include <fmt/printf.h>

namespace tavin::prj::qt::scenegraph {

namespace {

// A point at or beyond r_max is rejected and left unmoved. Otherwise it is scaled by the
// polynomial: with a = b = 0, c = 0.1 and d = 0.9, r = 1 gives factor 1 and r = 0.5 gives 0.95.
const char* const distortion_definition = R"(bool t_distortion(inout highp vec3 point, highp float ratio, highp float r_max, highp float a,
                  highp float b, highp float c, highp float d, highp float radius)
{
    // PanoTools' radial polynomial, r in units of radius half image heights.
    highp vec3 p = vec3(point.x / ratio, point.yz);
    highp float r = length(p) / radius;
    if (r >= r_max)
        return false;
    highp float f = ((r * a + b) * r + c) * r + d;
    point = vec3(f * p.x * ratio, f * p.y, f * p.z);
    return true;
}
)";
// The numbers follow the parameter order of t_distortion after the point. %f keeps the decimal
// point of whole numbers, so 1 prints as 1.0000000000000000, a float literal; GLSL ES does not
// convert an integer argument.
const char* const distortion_statement =
    "if (t_valid) t_valid = t_distortion(t_particle, %.16f, %.16f, %.16f, %.16f, %.16f, %.16f, %.16f);\n";

// Maps -1..1 to texture coordinates 0..1, so the centre 0 reads at 0.5; a t_source_flip of 1 turns
// y upside down. A point outside clears t_valid and leaves t_colour as it was.
const char* const extern_imagery_definition = R"(void t_sample_source(highp vec3 point)
{
    // Beyond the source is beyond the camera's image, with or without a
    // plane stage.
    t_valid = t_valid && all(lessThanEqual(abs(point.xy), vec2(1.0)));
    if (t_valid)
    {
        highp vec2 at = point.xy * 0.5 + 0.5;
        at.y = mix(at.y, 1.0 - at.y, t_source_flip);
        t_colour = vec4(texture(source, at).rgb, 1.0);
    }
}
)";
const char* const extern_imagery_statement = "t_sample_source(t_particle);\n";

// Shared by the mask and the correction; opens with a comment like the other
// shared texts, so it comes before the definitions that call it.
const char* const radius_definition = R"(// PanoTools' radius about the shifted centre: square pixels, the half
// diagonal of the image being 1.
highp float t_radius(highp vec2 point, highp vec2 offset)
{
    highp vec2 d = (point - 2.0 * offset) * vec2(1.0, t_ratio);
    return length(d) / sqrt(1.0 + t_ratio * t_ratio);
}
highp float t_radial_polynomial(highp vec4 c, highp float r)
{
    highp float r2 = r * r;
    return c.x + r2 * (c.y + r2 * (c.z + r2 * c.w));
}
)";

// Like the other masks it assigns t_weight instead of multiplying it, so a later mask replaces an
// earlier one.
const char* const mask_constant_definition = R"(void t_mask_constant(highp float value)
{
    t_weight = value;
}
)";
const char* const mask_constant_statement = "t_mask_constant(%s);\n";

// With width 0.5, a point at x = 0.75, y = 0 is 0.25 inside the edge and gets weight 0.5. A width
// of zero or less gives full weight everywhere and avoids the division.
const char* const mask_decay_definition = R"(void t_mask_decay(highp float width)
{
    // A ramp from the image's edges, as wide as the value.
    highp float inside = 1.0 - max(abs(t_image.x), abs(t_image.y));
    t_weight = width > 0.0 ? clamp(inside / width, 0.0, 1.0) : 1.0;
}
)";
const char* const mask_decay_statement = "t_mask_decay(%s);\n";

// Adding the absolute shift to the corner (1, 1) yields the farthest corner for either sign of the
// offset. With no offset that radius is 1, so c = (0, 1, 0, 0) gives an edge value of 1 and
// weights of 1 at the centre, 0.75 at r = 0.5 and 0 in the corner. An edge value of 0 gives full
// weight instead of a division by zero.
const char* const mask_radial_definition = R"(void t_mask_radial(highp vec4 c, highp vec2 offset)
{
    // 1 - P(r) / P(r at the farthest corner)
    highp float edge = t_radial_polynomial(c, t_radius(vec2(1.0) + abs(2.0 * offset), vec2(0.0)));
    highp float here = t_radial_polynomial(c, t_radius(t_image, offset));
    t_weight = edge != 0.0 ? clamp(1.0 - here / edge, 0.0, 1.0) : 1.0;
}
)";
const char* const mask_radial_statement = "t_mask_radial(%s, %s);\n";

// Works on the colour already in t_colour, so it must run after the stage that samples it. c = (1,
// -0.5, 0, 0) gives divisor 0.5 in the corner and doubles the colour there; a divisor of zero or
// less leaves it alone.
const char* const vignetting_radial_definition = R"(void t_vignetting_radial(highp vec4 c, highp vec2 offset)
{
    highp float divisor = t_radial_polynomial(c, t_radius(t_image, offset));
    if (divisor > 0.0)
        t_colour.rgb /= divisor;
}
)";
const char* const vignetting_radial_statement = "t_vignetting_radial(%s, %s);\n";

// A NaN compares false and so counts as zero here, unlike in the radial rule below.
bool nonzero(float value) { return std::abs(value) > 0; }

// The radial omission rule, a NaN counting as non-zero.
bool omitted(double c0, double c2, double c4, double c6)
{
    const auto is_zero = [](double c) { return c == 0; };
    return (is_zero(c0) || is_zero(c2)) && !is_zero(c4) && !is_zero(c6);
}

Shader_context radial_stage(const model::photometric::Radial_polynomial& p, const char* params,
                            const char* offset_name, const char* definition, const char* statement,
                            Shader_context context)
{
    // Tested before the mode, so an omitted stage sets no values either.
    if (omitted(p.c0, p.c2, p.c4, p.c6))
        return context;
    // This reference is still read after the second value() call, so adding a value must not move
    // the existing ones.
    auto& coefficients = context.value(params);
    coefficients.value = Vec4{float(p.c0), float(p.c2), float(p.c4), float(p.c6)};
    coefficients.dynamic = false;
    auto& centre = context.value(offset_name);
    centre.value = Vec2{float(p.offset.x), float(p.offset.y)};
    centre.dynamic = false;
    if (context.build) {
        // GLSL wants a function declared before its use, so the helpers go in first. Both radial
        // stages add this same text, and a program may hold only one body for it.
        context.add_function(radius_definition);
        context.add_function(definition);
        context.append_body(fmt::sprintf(statement, coefficients.name, centre.name));
        context.prepend_closing(std::string(empty_closing_text));
    }
    return context;
}

Shader_context one_value_stage(double number, const char* name, const char* definition, const char* statement,
                               Shader_context context)
{
    // Set in both modes: a refresh changes the number under the same name, while the text mentions
    // only the name.
    auto& value = context.value(name);
    value.value = float(number);
    value.dynamic = false;
    if (context.build) {
        context.add_function(definition);
        context.append_body(fmt::sprintf(statement, value.name));
        context.prepend_closing(std::string(empty_closing_text));
    }
    return context;
}

} // namespace

Shader_context distortion_stage(const Radial_distortion& radial, Shader_context context)
{
    // Only a, b and c decide, after narrowing to float: 1e-50 becomes 0 and does not bring the
    // stage in.
    if (!context.build || !(nonzero(float(radial.a)) || nonzero(float(radial.b)) || nonzero(float(radial.c))))
        return context;
    context.add_function(distortion_definition);
    context.append_body(fmt::sprintf(distortion_statement, double(radial.ratio), double(radial.r_max), radial.a,
                                     radial.b, radial.c, double(radial.d), double(radial.radius)));
    context.prepend_closing(std::string(empty_closing_text));
    return context;
}

Shader_context shear_shift_stage(const Lens_computation& lens, Shader_context context)
{
    // The matrix exists only in the text, so there is nothing to update outside build mode.
    if (!context.build)
        return context;
    const Mat3& m = lens.shear_shift;
    context.add_function(shear_shift_definition);
    context.append_body(fmt::sprintf(std::string(shear_shift_format), double(m[0]), double(m[1]), double(m[2]),
                                     double(m[3]), double(m[4]), double(m[5]), double(m[6]), double(m[7]),
                                     double(m[8])));
    context.prepend_closing(std::string(empty_closing_text));
    return context;
}

Shader_context extern_imagery_stage(Shader_context context)
{
    if (!context.build)
        return context;
    context.add_function(extern_imagery_definition);
    // The statement has no placeholders and is added as it stands. It reads t_particle, so the
    // stages that move the point must come before it.
    context.append_body(extern_imagery_statement);
    context.prepend_closing(std::string(empty_closing_text));
    return context;
}

Shader_context mask_constant_stage(const model::photometric::mask::Constant& mask, Shader_context context)
{
    return one_value_stage(mask.value, "msk_constant", mask_constant_definition, mask_constant_statement,
                           std::move(context));
}

Shader_context mask_decay_stage(const model::photometric::mask::Decay& mask, Shader_context context)
{
    return one_value_stage(mask.value, "msk_decay_param", mask_decay_definition, mask_decay_statement,
                           std::move(context));
}

Shader_context mask_radial_stage(const model::photometric::mask::Radial& mask, Shader_context context)
{
    return radial_stage(mask, "msk_radial_params", "msk_radial_offset", mask_radial_definition,
                        mask_radial_statement, std::move(context));
}

Shader_context vignetting_radial_stage(const model::photometric::vignetting_correction::Radial& correction,
                                       Shader_context context)
{
    return radial_stage(correction, "vigcor_radial_params", "vigcor_radial_offset", vignetting_radial_definition,
                        vignetting_radial_statement, std::move(context));
}

} // namespace tavin::prj::qt::scenegraph
