/*
 * Stores the named values of a view program and holds the GLSL texts that its stages share. Stages
 * register values through value(); declarations() then joins their declarations for the program
 * text. The two add_shared functions take the context by value and return it, so a caller must
 * keep the result.
 */
#include "tavin/prj/qt/scenegraph/shader_context.h"

namespace tavin::prj::qt::scenegraph {

Shader_value& Shader_context::value(const std::string& name)
{
    // operator[] creates a missing entry, and the name is written again on every call, so an entry
    // the caller has overwritten with an unnamed value gets its key back.
    Shader_value& stored = values[name];
    stored.name = name;
    return stored;
}

std::string Shader_context::declarations() const
{
    std::string text;
    for (const auto& [name, value] : values)
        text += value.declaration();
    return text;
}

Shader_context add_shared_pose_definition(Shader_context context)
{
    // The set of functions drops duplicates, so several stages may ask for the same text without
    // defining a GLSL function twice.
    if (context.build)
        context.add_function(shared_pose_definition);
    return context;
}

Shader_context add_shared_projection_definition(Shader_context context)
{
    if (context.build)
        context.add_function(shared_projection_definition);
    return context;
}

// The texts are constant-initialised: they exist before any code runs.

const std::string_view shear_shift_format =
    "shear_shift(t_particle, mat3( %.16f, %.16f, %.16f, %.16f, %.16f, %.16f, %.16f, %.16f, %.16f));\n";

const std::string_view empty_closing_text = "";

// Besides moving the point, this writes the global t_image, which must be declared ahead of it.
// The point's z passes through untouched.
const std::string_view shear_shift_definition = R"(void shear_shift(inout highp vec3 point, highp mat3 m)
{
    point = vec3((m * vec3(point.xy, 1.0)).xy, point.z);
    t_image = point.xy;
}
)";

// Plane points satisfy dot(n, p) + w = 0. With plane (0, 0, 1, 1), a at the origin and b = (0, 1,
// -1), den is 1 and t is 1, so the hit is (0, 1, -1). A line almost parallel to the plane is
// refused before the division by den.
const std::string_view shared_pose_definition = R"(// The point where the line from a through b meets the plane (n, w), in
// front of a.
bool t_intersect_plane(highp vec4 plane, highp vec3 a, highp vec3 b, out highp vec3 hit)
{
    highp vec3 d = b - a;
    highp float den = -dot(plane.xyz, d);
    hit = vec3(0.0);
    if (abs(den) <= t_smallest)
        return false;
    highp float t = (plane.w + dot(plane.xyz, a)) / den;
    if (t < 0.0)
        return false;
    hit = a + t * d;
    return true;
}
)";

// A yaw of 90° gives (-1, 0, 0), and t_angles turns that back into 90°. The clamp keeps asin in
// its domain when rounding pushes z just past 1. In t_fisheye_direction, s stretches q from length
// r to sin(theta), which makes the result a unit vector; the early return for a tiny r avoids
// dividing by zero on the axis.
const std::string_view shared_projection_definition = R"(// +Y forward, +Z up; positive yaw turns towards -X.
highp vec3 t_direction(highp float yaw, highp float pitch)
{
    return vec3(-sin(yaw) * cos(pitch), cos(yaw) * cos(pitch), sin(pitch));
}
// (yaw, pitch) of a unit direction.
highp vec2 t_angles(highp vec3 u)
{
    return vec2(-atan(u.x, u.y), asin(clamp(u.z, -1.0, 1.0)));
}
// The direction at radius r (theta off the axis) of the scaled image point q
// of a fisheye.
bool t_fisheye_direction(inout highp vec3 point, highp vec2 q, highp float r, highp float theta,
                         highp float scale_hfov)
{
    if (r <= t_smallest) {
        point = vec3(0.0, 1.0, 0.0);
        return true;
    }
    if (r >= scale_hfov)
        return false;
    highp float s = sin(theta) / r;
    point = vec3(-s * q.x, cos(theta), s * q.y);
    return true;
}
// The unit direction u of a point and q = 1 + the cosine of its angle off
// the axis; false for the zero point, beyond hfov in yaw and straight back.
bool t_azimuthal(highp vec3 point, highp float hfov, out highp vec3 u, out highp float q)
{
    u = vec3(0.0, 1.0, 0.0);
    q = 2.0;
    if (length(point) <= 0.0)
        return false;
    u = normalize(point);
    q = u.y + 1.0;
    return !(abs(t_angles(u).x) > hfov) && !(abs(q) < t_smallest);
}
// The image point of a fisheye's direction u at k times its sideways part.
bool t_fisheye_image(inout highp vec3 point, highp vec3 u, highp float k, highp float scale_hfov,
                     highp float scale_vfov)
{
    point = vec3(-u.x * k / scale_hfov, u.z * k / scale_vfov, 0.0);
    t_ratio = scale_vfov / scale_hfov;
    return true;
}
)";

} // namespace tavin::prj::qt::scenegraph
