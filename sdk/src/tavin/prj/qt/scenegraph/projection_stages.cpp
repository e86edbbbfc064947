/*
 * Writes the projection chain as GLSL, one stage per call. Each stage takes the Shader_context by
 * value, stores its numbers under fixed names and, when context.build is set, also adds a
 * function, a call to it and a closing text, then hands the context back. In the generated code
 * t_particle carries the point and t_valid the success of the stages before. The public functions
 * only choose the direction; plane_stage, pose_stage and projection_stage do the work for both.
 */
#include "tavin/prj/qt/scenegraph/projection_stages.h"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/printf.h>

#include "tavin/prj/qt/scenegraph/projection_math.h"

namespace tavin::prj::qt::scenegraph {

namespace {

// Plane stages ------------------------------------------------------------

const char* const forward_plane_definition = R"(bool t_forward_plane(inout highp vec3 point, highp vec4 plane)
{
    point = vec3((point.xy - plane.xy) / plane.zw - 1.0, 0.0);
    return all(greaterThanEqual(point.xy, vec2(-1.0))) && all(lessThanEqual(point.xy, vec2(1.0)));
}
)";
// Once a stage has failed, t_valid stays false and the guard skips the later calls. The
// placeholder takes the name of the plane value.
const char* const forward_plane_statement = "if (t_valid) t_valid = t_forward_plane(t_particle, %s);\n";

// The camera's picture is the plane's part of the source: a point beyond
// it is beyond the picture, though still on the source (a crop).
const char* const backward_plane_definition = R"(bool t_backward_plane(inout highp vec3 point, highp vec4 plane)
{
    bool inside = all(greaterThanEqual(point.xy, vec2(-1.0))) && all(lessThanEqual(point.xy, vec2(1.0)));
    point = vec3((point.xy + 1.0) * plane.zw + plane.xy, 0.0);
    return inside;
}
)";
// The backward function tests the point before mapping it, the forward one after. Both therefore
// test in the plane's own −1..1 coordinates.
const char* const backward_plane_statement = "if (t_valid) t_valid = t_backward_plane(t_particle, %s);\n";

// Serves both directions: name, definition and statement have to belong to the same one, because
// the two functions read the same four numbers in opposite ways.
Shader_context plane_stage(const model::image::Plane& plane, const char* name, const char* definition,
                           const char* statement, Shader_context context)
{
    const auto zero = [](double v) { return !(std::abs(float(v)) > 0); }; // NaN matches
    // The full plane (0, 0, 1, 1) maps every point to itself, so the stage is left out, and its
    // bounds test with it. A dynamic plane keeps its stage even while its numbers are neutral.
    if (!plane.dynamic && zero(plane.x) && zero(plane.y) && zero(plane.width - 1) && zero(plane.height - 1))
        return context;
    auto& value = context.value(name);
    // Holds 2x − 1 and 2y − 1 ready for the shader. With x = 0.25, y = 0, width = 0.5 and height =
    // 1 it is (−0.5, −1, 0.5, 1), and the forward function maps x from −0.5..0.5 to −1..1.
    value.value = Vec4{float(2 * plane.x - 1), float(2 * plane.y - 1), float(plane.width), float(plane.height)};
    // The number above is stored on every call that gets this far; text is added only while
    // building. A call without build therefore refreshes values and leaves the program text alone.
    if (context.build) {
        value.dynamic = plane.dynamic;
        context.add_function(definition);
        context.append_body(fmt::sprintf(statement, value.name));
        context.prepend_closing(std::string(empty_closing_text));
    }
    return context;
}

// Pose stages -------------------------------------------------------------

const char* const forward_pose_definition =
    R"(bool t_forward_pose(inout highp vec3 point, highp vec3 position, highp mat3 rotation, highp vec4 plane)
{
    highp vec3 turned = rotation * point;
    if (position == vec3(0.0)) {
        point = turned;
        return true;
    }
    highp vec3 hit;
    if (!t_intersect_plane(plane, position, position + turned, hit))
        return false;
    point = normalize(hit);
    return true;
}
)";
// Position, rotation and plane, in the order of the function's parameters; sprintf fills them by
// place, so the two must change together.
const char* const forward_pose_statement = "if (t_valid) t_valid = t_forward_pose(t_particle, %s, %s, %s);\n";

// The steps of backward_pose in map_point.cpp. The test for a zero position is made in the shader
// as well, because a pose that only rotates gets here with position (0, 0, 0), and the plane must
// then not limit the directions.
const char* const backward_pose_definition =
    R"(bool t_backward_pose(inout highp vec3 point, highp vec3 position, highp mat3 rotation, highp vec4 plane)
{
    highp vec3 seen = point;
    if (position != vec3(0.0)) {
        highp vec3 hit;
        if (!t_intersect_plane(plane, vec3(0.0), point, hit))
            return false;
        seen = normalize(hit - position);
    }
    point = rotation * seen;
    return true;
}
)";
// Takes the same three arguments in the same order as the forward statement, which lets pose_stage
// fill either one with a single sprintf.
const char* const backward_pose_statement = "if (t_valid) t_valid = t_backward_pose(t_particle, %s, %s, %s);\n";

Shader_context pose_stage(const Pose_computation& pose, bool forward, Shader_context context)
{
    // Comes before the test for a neutral pose, so this call is made even when the stage itself is
    // left out.
    context = add_shared_pose_definition(std::move(context));
    const Mat3 r = rotation_matrix(pose.orientation.rotation);
    const Vec3 p{float(pose.position.x), float(pose.position.y), float(pose.position.z)};
    const auto zero = [](float v) { return !(std::abs(v) > 0); }; // NaN counts as 0
    // The rotation is compared exactly. Zero angles or the quaternion (0, 0, 0, 1) give the
    // identity without rounding, and −0 equals 0; a matrix that is off in one last digit keeps its
    // stage.
    if (!pose.position.dynamic && !pose.orientation.dynamic && zero(p[0]) && zero(p[1]) && zero(p[2]) &&
        r == identity3)
        return context;
    // This reference is still used after the second value() call below, so value() must leave
    // references to earlier entries valid.
    auto& position = context.value(forward ? "fwd_pos" : "bck_pos");
    auto& rotation = context.value(forward ? "fwd_rot" : "bck_rot");
    position.value = p;
    // Both shader functions compute rotation * point, so the forward one is given the transpose,
    // which is the inverse of a rotation. r[0], r[3], r[6] is the first row of r and becomes the
    // first column, matching rotated_by_transpose.
    rotation.value = forward ? Mat3{r[0], r[3], r[6], r[1], r[4], r[7], r[2], r[5], r[8]} : r;
    if (context.build) {
        position.dynamic = pose.position.dynamic;
        rotation.dynamic = pose.orientation.dynamic;
        context.add_function(forward ? forward_pose_definition : backward_pose_definition);
        // The plane is the same for every pose, so it goes into the call as a literal, while
        // position and rotation are passed by name.
        const Shader_value plane{pose_plane(), false, ""};
        context.append_body(fmt::sprintf(forward ? forward_pose_statement : backward_pose_statement, position.name,
                                         rotation.name, plane.literal()));
        context.prepend_closing(std::string(empty_closing_text));
    }
    return context;
}

// Projection stages -------------------------------------------------------

struct Stage_text {
    // GLSL source of one function, added to the program unchanged.
    const char* definition;
    // A printf format for the call. Its number of placeholders must equal the number of values
    // projection_values returns for the same alternative and direction.
    const char* statement;
};

// By direction (forward first), then by alternative index.
const Stage_text projection_texts[2][6] = {
    {
        {R"(void t_forward_none(inout highp vec3 point)
{
    // The point itself is the direction.
}
)",
         "t_forward_none(t_particle);\n"},
        {R"(bool t_forward_equidistant(inout highp vec3 point, highp float scale_hfov, highp float scale_vfov)
{
    highp vec2 q = point.xy * vec2(scale_hfov, scale_vfov);
    highp float r = length(q);
    return t_fisheye_direction(point, q, r, r, scale_hfov);
}
)",
         "if (t_valid) t_valid = t_forward_equidistant(t_particle, %s, %s);\n"},
        {R"(bool t_forward_equirectangular(inout highp vec3 point, highp float scale_hfov, highp float scale_vfov)
{
    point = t_direction(point.x * scale_hfov, point.y * scale_vfov);
    return true;
}
)",
         "if (t_valid) t_valid = t_forward_equirectangular(t_particle, %s, %s);\n"},
        {R"(bool t_forward_equisolid(inout highp vec3 point, highp float scale_hfov, highp float scale_vfov)
{
    highp vec2 q = point.xy * vec2(scale_hfov, scale_vfov);
    highp float r = length(q);
    return t_fisheye_direction(point, q, r, 2.0 * asin(min(r * 0.5, 1.0)), scale_hfov);
}
)",
         "if (t_valid) t_valid = t_forward_equisolid(t_particle, %s, %s);\n"},
        {R"(bool t_forward_rectilinear(inout highp vec3 point, highp float scale_hfov, highp float scale_vfov)
{
    point = normalize(vec3(-point.x * scale_hfov, 1.0, point.y * scale_vfov));
    return true;
}
)",
         "if (t_valid) t_valid = t_forward_rectilinear(t_particle, %s, %s);\n"},
        {R"(bool t_forward_stereographic(inout highp vec3 point, highp float scale_hfov, highp float scale_vfov)
{
    highp vec2 q = point.xy * vec2(scale_hfov, scale_vfov);
    highp float r = length(q);
    return t_fisheye_direction(point, q, r, 2.0 * atan(r, 2.0), scale_hfov);
}
)",
         "if (t_valid) t_valid = t_forward_stereographic(t_particle, %s, %s);\n"},
    },
    {
        {R"(void t_backward_none(inout highp vec3 point)
{
    point = vec3(point.xy, 0.0);
}
)",
         "t_backward_none(t_particle);\n"},
        {R"(bool t_backward_equidistant(inout highp vec3 point, highp float hfov, highp float vfov, highp float scale_hfov,
                            highp float scale_vfov)
{
    if (length(point) <= 0.0)
        return false;
    highp vec3 u = normalize(point);
    highp vec2 angles = t_angles(u);
    if (abs(angles.x) > hfov || abs(angles.y) > vfov)
        return false;
    highp float sine = length(u.xz);
    highp float theta = atan(sine, u.y);
    // theta / sin(theta) tends to 1 on the axis: the centre is valid.
    highp float k = 1.0;
    if (sine >= t_smallest)
        k = theta / sine;
    else if (u.y < 0.0)
        return false;
    return t_fisheye_image(point, u, k, scale_hfov, scale_vfov);
}
)",
         "if (t_valid) t_valid = t_backward_equidistant(t_particle, %s, %s, %s, %s);\n"},
        {R"(bool t_backward_equirectangular(inout highp vec3 point, highp float scale_hfov, highp float scale_vfov)
{
    if (length(point) <= 0.0)
        return false;
    highp vec2 angles = t_angles(normalize(point));
    point = vec3(angles.x / scale_hfov, angles.y / scale_vfov, 0.0);
    t_ratio = scale_vfov / scale_hfov;
    return true;
}
)",
         "if (t_valid) t_valid = t_backward_equirectangular(t_particle, %s, %s);\n"},
        {R"(bool t_backward_equisolid(inout highp vec3 point, highp float hfov, highp float scale_hfov, highp float scale_vfov)
{
    highp vec3 u;
    highp float q;
    return t_azimuthal(point, hfov, u, q) && t_fisheye_image(point, u, sqrt(2.0 / q), scale_hfov, scale_vfov);
}
)",
         "if (t_valid) t_valid = t_backward_equisolid(t_particle, %s, %s, %s);\n"},
        {R"(bool t_backward_rectilinear(inout highp vec3 point, highp float scale_hfov, highp float scale_vfov)
{
    if (length(point) <= 0.0)
        return false;
    highp vec3 u = normalize(point);
    if (u.y <= 0.0)
        return false;
    point = vec3(-u.x / u.y / scale_hfov, u.z / u.y / scale_vfov, 0.0);
    t_ratio = scale_vfov / scale_hfov;
    return true;
}
)",
         "if (t_valid) t_valid = t_backward_rectilinear(t_particle, %s, %s);\n"},
        {R"(bool t_backward_stereographic(inout highp vec3 point, highp float hfov, highp float scale_hfov,
                              highp float scale_vfov)
{
    highp vec3 u;
    highp float q;
    return t_azimuthal(point, hfov, u, q) && t_fisheye_image(point, u, 2.0 / q, scale_hfov, scale_vfov);
}
)",
         "if (t_valid) t_valid = t_backward_stereographic(t_particle, %s, %s, %s);\n"},
    },
};

// The named values of a projection, in statement order.
struct Named {
    // Points to a string literal, so copies of the struct can share it freely.
    const char* name;
    float value;
};

// The order of the returned list is the order of the shader function's parameters: angle limits
// first, then the horizontal and the vertical scale. Swapping two entries would still give valid
// GLSL, but with wrong numbers.
std::vector<Named> projection_values(int which, bool forward, const model::optic::Field_of_view& fov)
{
    // h is the full horizontal angle in radians; the picture's edge at 1 lies at half of it.
    const float h = float(fov.value);
    const float k = float(fov.ratio);
    const char* const scale_h = forward ? "fwd_scale_hfov" : "bck_scale_hfov";
    const char* const scale_v = forward ? "fwd_scale_vfov" : "bck_scale_vfov";
    // Equisolid and stereographic: r = 2·law(θ/2).
    const auto azimuthal = [&](auto law, auto inverse) -> std::vector<Named> {
        // The radius at the edge, where θ is h/2 and θ/2 is h/4. Stereographic with h = π gives
        // 2·tan(π/4) = 2.
        const float s = 2 * law(h * 0.25f);
        // Goes through the vertical angle and back, so where inverse is defined it comes to k·s up
        // to rounding: s = 2 and k = 0.5 give 1.
        const float sv = 2 * law(2 * inverse(k * s * 0.5f) * 0.5f);
        if (forward)
            return {{scale_h, s}, {scale_v, sv}};
        // Only the backward functions take an angle limit; the forward ones compare the radius
        // with the horizontal scale.
        return {{"bck_hfov", h}, {scale_h, s}, {scale_v, sv}};
    };
    switch (which) {
    case 1: { // equidistant
        // The radius is proportional to the angle, so the ratio applies to the angle directly: h =
        // 3 and k = 0.5 give a vertical angle of 1.5 and scales of 1.5 and 0.75.
        const float vfov = (k * (h * 0.5f)) * 2;
        if (forward)
            return {{scale_h, h * 0.5f}, {scale_v, vfov * 0.5f}};
        return {{"bck_hfov", h}, {"bck_vfov", vfov}, {scale_h, h * 0.5f}, {scale_v, vfov * 0.5f}};
    }
    case 2: // equirectangular
        // Here too the picture is linear in the angles, and each scale is half the field of view
        // on its axis.
        return {{scale_h, h * 0.5f}, {scale_v, (k * h) * 0.5f}};
    case 3: // equisolid
        return azimuthal([](float x) { return std::sin(x); }, [](float x) { return std::asin(x); });
    case 4: { // rectilinear
        // Needs h below π, where the tangent is still finite and positive. A field of 90° gives t
        // = 1, and with k = 0.5 the vertical scale is 0.5.
        const float t = std::tan(h * 0.5f);
        return {{scale_h, t}, {scale_v, std::tan((2 * std::atan(k * t)) * 0.5f)}};
    }
    // Reached with index 5; index 0 never gets here, because projection_stage returns before it
    // asks for values.
    default: // stereographic
        return azimuthal([](float x) { return std::tan(x); }, [](float x) { return std::atan(x); });
    }
}

// Must not be called for None, whose visitor returns a null pointer that is dereferenced here. The
// result refers into projection, which has to outlive it.
const model::optic::Field_of_view& fov_of(const Projection_computation& projection)
{
    struct Visit {
        const model::optic::Field_of_view* operator()(const projection::None&) const { return nullptr; }
        const model::optic::Field_of_view* operator()(const Projection_values& v) const { return &v.fov; }
    };
    return *boost::apply_visitor(Visit{}, projection);
}

Shader_context projection_stage(const Projection_computation& projection, bool forward, Shader_context context)
{
    const int which = projection.which();
    // The index is the alternative's place in the variant. A new or moved alternative needs the
    // matching change in both halves of projection_texts and in the switch of projection_values.
    const Stage_text& text = projection_texts[forward ? 0 : 1][which];
    // None has no values and cannot fail, so its call is added without the t_valid guard and
    // without the shared definitions.
    if (which == 0) {
        if (context.build) {
            context.add_function(text.definition);
            context.append_body(text.statement);
            context.prepend_closing(std::string(empty_closing_text));
        }
        return context;
    }
    const auto& fov = fov_of(projection);
    const auto named = projection_values(which, forward, fov);
    // Done before the build test, so a call without build still brings the scales and limits up to
    // date.
    for (const auto& n : named)
        context.value(n.name).value = n.value;
    if (!context.build)
        return context;
    // The context is moved out and replaced here, so no reference into it is kept across this
    // line; the loop below looks the values up by name again.
    context = add_shared_projection_definition(std::move(context));
    std::vector<std::string> names;
    for (const auto& n : named) {
        // All the values are derived from the field of view, so they share its dynamic flag.
        context.value(n.name).dynamic = fov.dynamic;
        names.push_back(n.name);
    }
    context.add_function(text.definition);
    // Two values for the forward functions and for backward equirectangular and rectilinear, three
    // for backward equisolid and stereographic, four for backward equidistant.
    context.append_body(names.size() == 2   ? fmt::sprintf(text.statement, names[0], names[1])
                        : names.size() == 3 ? fmt::sprintf(text.statement, names[0], names[1], names[2])
                                            : fmt::sprintf(text.statement, names[0], names[1], names[2], names[3]));
    context.prepend_closing(std::string(empty_closing_text));
    return context;
}

} // namespace

Shader_context forward_plane_stage(const model::image::Plane& plane, Shader_context context)
{
    // The name differs from the backward stage's bck_plane, so one context can hold both planes.
    return plane_stage(plane, "fwd_plane", forward_plane_definition, forward_plane_statement, std::move(context));
}

Shader_context backward_plane_stage(const model::image::Plane& plane, Shader_context context)
{
    return plane_stage(plane, "bck_plane", backward_plane_definition, backward_plane_statement, std::move(context));
}

Shader_context forward_projection_stage(const Projection_computation& projection, Shader_context context)
{
    return projection_stage(projection, true, std::move(context));
}

Shader_context backward_projection_stage(const Projection_computation& projection, Shader_context context)
{
    return projection_stage(projection, false, std::move(context));
}

Shader_context forward_pose_stage(const Pose_computation& pose, Shader_context context)
{
    // true selects the transposed rotation and the fwd_ names.
    return pose_stage(pose, true, std::move(context));
}

Shader_context backward_pose_stage(const Pose_computation& pose, Shader_context context)
{
    // false passes the rotation as it is, as backward_pose does through rotated.
    return pose_stage(pose, false, std::move(context));
}

} // namespace tavin::prj::qt::scenegraph
