/*
 * Carries one point through the projection chain as plain float functions, the point itself being
 * the only state handed on. Forward turns a picture point into a direction and Backward turns a
 * direction into a picture point; both are visitors over the projection alternatives. Between them
 * the pose functions move the direction from the view to the world and on to the camera. Failure
 * travels as NaN: some stages return such a point at once, the others let it run through their
 * arithmetic, so map_point needs no checks between calls.
 */
#include "tavin/prj/qt/scenegraph/map_point.h"

#include <cmath>
#include <limits>

#include "tavin/prj/qt/scenegraph/projection_math.h"

namespace tavin::prj::qt::scenegraph {

namespace {

// Smallest positive normal float: values at or near it count as zero before a division.
constexpr float smallest_normal = std::numeric_limits<float>::min();
constexpr float half_pi = 1.5707964f;
// Must stay above invalid, which copies it: constants in one file are initialised from top to
// bottom.
const float nan = std::numeric_limits<float>::quiet_NaN();
const Vec3 invalid{nan, nan, nan};

float length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3 normalised(const Vec3& v)
{
    // A zero vector has no guard: 0 / 0 gives NaN components, which the later stages treat as an
    // invalid point.
    const float l = length(v);
    return {v[0] / l, v[1] / l, v[2] / l};
}

// Out of −1..1 on any axis (±1 are inside).
Vec3 bounded(const Vec3& point)
{
    // A NaN component fails both comparisons, so such a point is returned as it came and still
    // counts as invalid.
    for (const float c : point)
        if (c < -1)
            return invalid;
    for (const float c : point)
        if (c > 1)
            return invalid;
    return point;
}

Vec3 rotated(const Mat3& m, const Vec3& v)
{
    return {at(m, 0, 0) * v[0] + at(m, 0, 1) * v[1] + at(m, 0, 2) * v[2],
            at(m, 1, 0) * v[0] + at(m, 1, 1) * v[1] + at(m, 1, 2) * v[2],
            at(m, 2, 0) * v[0] + at(m, 2, 1) * v[1] + at(m, 2, 2) * v[2]};
}

// Multiplies by the transpose without building it. For a pure rotation this is the inverse, so it
// undoes rotated.
Vec3 rotated_by_transpose(const Mat3& m, const Vec3& v)
{
    return {at(m, 0, 0) * v[0] + at(m, 1, 0) * v[1] + at(m, 2, 0) * v[2],
            at(m, 0, 1) * v[0] + at(m, 1, 1) * v[1] + at(m, 2, 1) * v[2],
            at(m, 0, 2) * v[0] + at(m, 1, 2) * v[1] + at(m, 2, 2) * v[2]};
}

// An exact test, without tolerance. NaN differs from 0, so a NaN offset counts as moved and makes
// the result NaN.
bool is_moved(const Vec3& translation) { return translation[0] != 0 || translation[1] != 0 || translation[2] != 0; }

// The three fisheyes' common end: the direction at radius r of the scaled
// point (x, y), θ off the axis.
Vec3 fisheye_direction(float x, float y, float r, float theta, float scale_hfov)
{
    // The centre has to be caught first, since y / r below would be 0 / 0. It looks straight along
    // +Y.
    if (r <= smallest_normal)
        return direction(0, 0);
    // The limit itself is outside: the point (0.5, 0) has r at half of scale_hfov and passes, (1,
    // 0) reaches it and is invalid.
    if (r >= scale_hfov)
        return invalid; // outside the image circle
    // Both arguments are multiplied by r, which saves a division and keeps the quadrant, so θ
    // beyond 90° gives a yaw beyond 90°. With y = 0 and x = r the yaw is θ and the pitch 0.
    const float yaw = std::atan2(std::sin(theta) * x, std::cos(theta) * r);
    const float pitch = std::asin(std::sin(theta) * y / r);
    return direction(yaw, pitch);
}

struct Forward {
    // A reference to the caller's point, so the visitor must not outlive the apply_visitor call it
    // is made for.
    const Vec3& p;

    Vec3 operator()(const projection::None&) const { return p; }
    Vec3 operator()(const projection::Equirectangular& e) const
    {
        // Picture coordinates are proportional to the angles: with scale_hfov = π, the point (0.5,
        // 0) gets yaw π/2, the direction (−1, 0, 0).
        return direction(p[0] * e.scale_hfov, p[1] * e.scale_vfov);
    }
    Vec3 operator()(const projection::Rectilinear& e) const
    {
        const float x = p[0] * e.scale_hfov, y = p[1] * e.scale_vfov;
        // Within the chain p[2] is 0, set by forward_plane, and adds nothing to the radius.
        const float r = std::sqrt(x * x + y * y + p[2] * p[2]);
        // On a flat picture r = tan θ. The direction found below equals (−x, 1, y) normalised: x =
        // 1, y = 0 gives θ = 45° and yaw 45°.
        const float theta = std::atan(r);
        const float yaw = std::atan2(std::sin(theta) * x, std::cos(theta) * r);
        // At the centre r is 0 and the quotient would be NaN; the yaw needs no such guard because
        // atan2(0, 0) is 0.
        const float pitch = r > 0 ? std::asin(std::sin(theta) * y / r) : 0;
        return direction(yaw, pitch);
    }
    Vec3 operator()(const projection::Fisheye_equidistant& e) const
    {
        const float x = p[0] * e.scale_hfov, y = p[1] * e.scale_vfov;
        const float r = std::sqrt(x * x + y * y + p[2] * p[2]);
        // The radius is the angle itself, hence r twice.
        return fisheye_direction(x, y, r, r, e.scale_hfov);
    }
    // Equisolid and stereographic scale y by the vertical scale like the
    // others, so pictures of any ratio keep their proportions.
    Vec3 operator()(const projection::Fisheye_equisolid& e) const
    {
        const float x = p[0] * e.scale_hfov, y = p[1] * e.scale_vfov, z = p[2] * e.scale_hfov;
        const float r = std::sqrt(x * x + y * y + z * z);
        // Inverts r = 2·sin(θ/2).
        return fisheye_direction(x, y, r, 2 * std::asin(r * 0.5f), e.scale_hfov);
    }
    Vec3 operator()(const projection::Fisheye_stereographic& e) const
    {
        const float x = p[0] * e.scale_hfov, y = p[1] * e.scale_vfov, z = p[2] * e.scale_hfov;
        const float r = std::sqrt(x * x + y * y + z * z);
        // Inverts r = 2·tan(θ/2): r = 2 gives θ = 90°.
        return fisheye_direction(x, y, r, 2 * std::atan2(r, 2.0f), e.scale_hfov);
    }
};

struct Backward {
    const Vec3& d;

    // The minus matches direction(), where positive yaw turns towards −X: (−1, 0, 0) gives +90°.
    // The vector need not have unit length, but a zero vector gives NaN.
    float yaw() const { return -std::atan2(d[0] / length(d), d[1] / length(d)); }
    float pitch() const { return std::asin(d[2] / length(d)); }

    Vec3 operator()(const projection::None&) const { return {d[0], d[1], 0}; }
    Vec3 operator()(const projection::Equirectangular& e) const
    {
        return {yaw() / e.scale_hfov, pitch() / e.scale_vfov, 0};
    }
    Vec3 operator()(const projection::Rectilinear& e) const
    {
        const float y = yaw(), p = pitch();
        // The tangent repeats every 180°, so without this test a direction behind the camera would
        // land in the picture: yaw 135° would fall where −45° does.
        if (std::abs(p) > half_pi || std::abs(y) > half_pi)
            return invalid;
        // The height on the flat picture is Z / Y, which is tan(pitch) / cos(yaw), so it grows
        // towards the sides at equal pitch.
        return {std::tan(y) / e.scale_hfov, std::tan(p) / std::cos(y) / e.scale_vfov, 0};
    }
    Vec3 operator()(const projection::Fisheye_equidistant& e) const
    {
        const float y = yaw(), p = pitch();
        if (std::abs(y) > e.hfov || std::abs(p) > e.vfov)
            return invalid;
        // cos(yaw)·cos(pitch) is the Y component of the unit direction, so θ is the angle off the
        // forward axis.
        const float theta = std::acos(std::cos(y) * std::cos(p));
        float k = 1; // θ / sin θ tends to 1 at the axis: the centre is valid
        if (std::abs(std::sin(theta)) >= smallest_normal)
            k = theta / std::sin(theta);
        else if (theta > half_pi)
            return invalid; // straight behind
        // The sine terms are the sideways and upward parts of the unit direction, together sin θ
        // long; k stretches them to length θ.
        return {std::sin(y) * std::cos(p) * k / e.scale_hfov, std::sin(p) * k / e.scale_vfov, 0};
    }
    Vec3 operator()(const projection::Fisheye_equisolid& e) const { return azimuthal(e, false); }
    Vec3 operator()(const projection::Fisheye_stereographic& e) const { return azimuthal(e, true); }

    Vec3 azimuthal(const Projection_values& e, bool stereographic) const
    {
        const float y = yaw(), p = pitch();
        if (std::abs(y) > e.hfov)
            return invalid;
        // q is 1 + cos θ. Its two uses below give picture radii of 2·tan(θ/2) and 2·sin(θ/2): at θ
        // = 90°, q is 1 and the radii are 2 and about 1.41.
        const float q = std::cos(y) * std::cos(p) + 1;
        if (std::abs(q) < smallest_normal)
            return invalid; // straight behind
        const float k = stereographic ? 2 / q : std::sqrt(2 / q);
        return {std::sin(y) * std::cos(p) * k / e.scale_hfov, std::sin(p) * k / e.scale_vfov, 0};
    }
};

} // namespace

Vec3 forward_plane(const model::image::Plane& plane, const Vec3& point)
{
    if (has_nan(point))
        return point;
    // Maps the plane's part of the scene to −1..1. With x = 0.5 and width = 0.5, scene x 0 becomes
    // −1 and 1 stays 1, while −0.5 becomes −2 and is invalid.
    return bounded({float((point[0] - (2 * plane.x - 1)) / plane.width - 1),
                    float((point[1] - (2 * plane.y - 1)) / plane.height - 1), 0});
}

Vec3 forward_projection(const Projection_computation& projection, const Vec3& point)
{
    if (has_nan(point))
        return point;
    return boost::apply_visitor(Forward{point}, projection);
}

Vec3 forward_pose(const Pose_computation& pose, const Vec3& direction)
{
    const Vec3 turned = rotated_by_transpose(pose.rotation, direction);
    // Without an offset the plane is not needed, and directions that never meet it stay valid.
    if (!is_moved(pose.translation))
        return turned;
    const Vec3& from = pose.translation;
    Vec3 hit;
    // The ray starts at the offset position; the second point is one step along it. The hit, seen
    // from the origin, is the world direction.
    if (!intersect_plane(pose.plane, from, {from[0] + turned[0], from[1] + turned[1], from[2] + turned[2]}, hit))
        return invalid;
    return normalised(hit);
}

Vec3 backward_pose(const Pose_computation& pose, const Vec3& direction)
{
    Vec3 seen = direction;
    if (is_moved(pose.translation)) {
        Vec3 hit;
        if (!intersect_plane(pose.plane, {0, 0, 0}, direction, hit))
            return invalid;
        // The reverse of forward_pose: the hit lies on the ray from the origin and is then seen
        // from the offset. With the plane y = 1 and offset (0.5, 0, 0), straight ahead becomes
        // about (−0.447, 0.894, 0).
        seen = normalised({hit[0] - pose.translation[0], hit[1] - pose.translation[1], hit[2] - pose.translation[2]});
    }
    return rotated(pose.rotation, seen);
}

Vec3 backward_projection(const Projection_computation& projection, const Vec3& direction)
{
    // Alternative 0 is None, which drops the third component, so a NaN there alone does no harm.
    if (projection.which() != 0 && has_nan(direction))
        return direction;
    return boost::apply_visitor(Backward{direction}, projection);
}

Vec3 radial_distortion(const Radial_distortion& radial, const Vec3& point)
{
    if (has_nan(point))
        return point;
    // Written as a negated > so that NaN coefficients count as 0. d takes no part in the test.
    if (!(std::abs(radial.a) > 0 || std::abs(radial.b) > 0 || std::abs(radial.c) > 0))
        return point;
    // x in half image heights, r in the polynomial's own unit.
    const float x = point[0] / radial.ratio;
    const float r = std::sqrt(x * x + point[1] * point[1] + point[2] * point[2]) / radial.radius;
    if (r >= radial.r_max)
        return invalid;
    // Horner's form of a·r³ + b·r² + c·r + d: with a = c = 0, b = 0.1, d = 0.9 and r = 0.5 the
    // factor is 0.925.
    const float f = float(((r * radial.a + radial.b) * r + radial.c) * r + radial.d);
    return {f * x * radial.ratio, f * point[1], f * point[2]};
}

Vec3 shear_shift(const Mat3& matrix, const Vec3& point)
{
    if (has_nan(point))
        return point;
    // The third matrix column is the shift, added as if the point were (x, y, 1).
    return {at(matrix, 0, 0) * point[0] + at(matrix, 0, 1) * point[1] + at(matrix, 0, 2),
            at(matrix, 1, 0) * point[0] + at(matrix, 1, 1) * point[1] + at(matrix, 1, 2), point[2]};
}

Vec3 backward_plane(const model::image::Plane& plane, const Vec3& point)
{
    // Bounded by the plane's part (a crop), not by the whole source.
    if (has_nan(point) || std::abs(point[0]) > 1 || std::abs(point[1]) > 1)
        return invalid;
    // Undoes forward_plane's mapping: with x = 0.5 and width = 0.5, −1 becomes 0 and 1 stays 1.
    return {float((point[0] + 1) * plane.width + 2 * plane.x - 1), float((point[1] + 1) * plane.height + 2 * plane.y - 1),
            0};
}

Vec3 map_point(const View_computation& view, const Vec3& point)
{
    Vec3 p = forward_plane(view.image_plane, point);
    if (view.forward_projection)
        p = forward_projection(*view.forward_projection, p);
    if (view.forward_pose)
        p = forward_pose(*view.forward_pose, p);
    if (!view.camera)
        return p;
    const auto& camera = *view.camera;
    p = backward_pose(camera.backward_pose, p);
    p = backward_projection(camera.lens.backward_projection, p);
    if (camera.lens.radial)
        p = radial_distortion(*camera.lens.radial, p);
    p = shear_shift(camera.lens.shear_shift, p);
    // Imagery, mask and vignetting act on the colour, not on the point.
    return backward_plane(camera.image_plane, p);
}

} // namespace tavin::prj::qt::scenegraph
