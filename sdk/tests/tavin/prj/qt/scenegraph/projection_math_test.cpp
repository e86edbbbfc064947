/*
 * Checks the arithmetic behind the projection stages against fixed numbers and against a second
 * route to the same result. The build functions turn a lens, a distortion or a pose into a record
 * of precomputed values, and the forward and backward functions then apply such a record to a
 * point. A point without a counterpart comes back with a NaN in it, so has_nan is how the tests
 * tell a miss from a hit. Matrices reached by two different routes are compared with a tolerance,
 * because the routes round differently.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tavin/prj/model/extrinsic.h"
#include "tavin/prj/model/intrinsic.h"
#include "tavin/prj/qt/scenegraph/map_point.h"
#include "tavin/prj/qt/scenegraph/projection_math.h"
#include "tavin/prj/qt/scenegraph/view_computation.h"

namespace tavin::prj::qt::scenegraph {
namespace {

using model::optic::Projection;
using model::spatial::rotation::Euler;
using model::spatial::rotation::Euler_order;

constexpr double pi = 3.141592653589793;

// The reference points into the computation, so the caller must keep that in a variable for as
// long as the values are read. None carries no values and yields a shared default record instead.
const Projection_values& values_of(const Projection_computation& computation)
{
    struct Visit {
        const Projection_values* operator()(const projection::None&) const { return nullptr; }
        const Projection_values* operator()(const Projection_values& v) const { return &v; }
    };
    // Static because a reference to it leaves the function.
    static const Projection_values none;
    const auto* v = boost::apply_visitor(Visit{}, computation);
    return v ? *v : none;
}

// For h = π/2 the horizontal scale is tan(h/2) = 1 for rectilinear, 2·sin(h/4) = 0.765 for
// equisolid, 2·tan(h/4) = 0.828 for stereographic and h/2 = 0.785 for equidistant and
// equirectangular. The vertical scale is 0.75 times that, and vfov is the angle belonging to it,
// such as 2·atan(0.75) = 1.287 for rectilinear. The cast value 9 gets the rectilinear record.
TEST(ProjectionMath, ProjectionRecords)
{
    const model::optic::Field_of_view fov{false, pi / 2, 0.75};
    struct Case {
        Projection projection;
        // Position of the record's type in the variant, so reordering the variant's types changes
        // these numbers.
        int index;
        float scale_hfov, vfov, scale_vfov;
    } cases[] = {
        {Projection::RECTILINEAR, 4, 1, 1.2870022f, 0.75f},
        {Projection::FISHEYE_EQUISOLID, 3, 0.76536691f, 1.1644269f, 0.57402515f},
        {Projection::FISHEYE_STEREOGRAPHIC, 5, 0.82842714f, 1.2048315f, 0.62132037f},
        {Projection::FISHEYE_EQUIDISTANT, 1, 0.78539819f, 1.1780972f, 0.58904862f},
        {Projection::EQUIRECTANGULAR, 2, 0.78539819f, 1.1780972f, 0.58904862f},
        {static_cast<Projection>(9), 4, 1, 1.2870022f, 0.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.projection));
        const auto computation = build_projection(fov, c.projection);
        ASSERT_EQ(computation.which(), c.index);
        const auto& v = values_of(computation);
        EXPECT_FLOAT_EQ(v.hfov, float(pi / 2));
        EXPECT_FLOAT_EQ(v.scale_hfov, c.scale_hfov);
        EXPECT_FLOAT_EQ(v.vfov, c.vfov);
        EXPECT_FLOAT_EQ(v.scale_vfov, c.scale_vfov);
        EXPECT_EQ(v.fov, fov);
    }
    EXPECT_EQ(build_projection(fov, Projection::NONE).which(), 0);
    // None passes the point on as a direction.
    EXPECT_EQ(forward_projection(projection::None{}, {0.5f, -0.25f, 0}), (Vec3{0.5f, -0.25f, 0}));
}

// r_max is where r·f(r) stops growing, the root of 4a·r³ + 3b·r² + 2c·r + d = 0. For b = -0.2, d
// is 1.2 and 0.6·r² = 1.2 gives √2. The shader flavour also caps the limit at 2√2, while point
// mapping takes 5.80 for b = -0.01 and the largest float when all coefficients are zero.
TEST(ProjectionMath, RadialDistortionLimit)
{
    struct Case {
        double a, b, c;
        float point_mapping, shader;
    } cases[] = {
        {0, -0.2, 0, 1.4142135f, 1.4142135f},
        {0, -0.01, 0, 5.8022984f, 2.8284271f},
        {-0.1, 0, 0, 1.4010197f, 1.4010197f},
        {0, 0, 0, std::numeric_limits<float>::max(), 2.8284271f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        model::Intrinsic intrinsic;
        intrinsic.fov.ratio = 0.75;
        intrinsic.distortion = model::optic::distortion::Panotools{c.a, c.b, c.c};
        const auto pm = build_radial(intrinsic, Flavour::point_mapping);
        const auto shader = build_radial(intrinsic, Flavour::shader);
        ASSERT_TRUE(pm && shader);
        EXPECT_FLOAT_EQ(pm->r_max, c.point_mapping);
        EXPECT_FLOAT_EQ(shader->r_max, c.shader);
        // This d makes f(1) = a + b + c + d = 1, so a point at radius 1 stays where it is whatever
        // the coefficients are.
        EXPECT_FLOAT_EQ(pm->d, float(1 - (c.a + c.b + c.c)));
        EXPECT_FLOAT_EQ(pm->ratio, 0.75f);
    }
    // A lens without distortion gives no record at all, so the result has to be tested before it
    // is dereferenced.
    EXPECT_FALSE(build_radial(model::Intrinsic{}, Flavour::shader));

    // Zero coefficients pass every point, even beyond r_max.
    Radial_distortion zero;
    zero.r_max = 0.5f;
    zero.ratio = 1;
    EXPECT_EQ(radial_distortion(zero, {0.9f, 0.9f, 0}), (Vec3{0.9f, 0.9f, 0}));
    // Beyond r_max a distorted point is invalid; below it, f = a·r³ + b·r² + c·r + d.
    Radial_distortion barrel{0, -0.2, 0, 1.2f, 1, 1.4142135f};
    // The point lies at r = √2, on the limit itself to float accuracy, and already counts as
    // invalid.
    EXPECT_TRUE(has_nan(radial_distortion(barrel, {1.0f, 1.0f, 0})));
    // Here r = 1 and f = 1.2 - 0.2 = 1, so the point comes back unchanged.
    const Vec3 p = radial_distortion(barrel, {0.6f, 0.8f, 0});
    EXPECT_FLOAT_EQ(p[0], 0.6f);
    EXPECT_FLOAT_EQ(p[1], 0.8f);
    // A unit radius of 2 half heights halves r, and r_max is in that unit.
    Radial_distortion wide = barrel;
    wide.radius = 2;
    const Vec3 q = radial_distortion(wide, {1.0f, 1.0f, 0}); // r² = 0.5: f = 1.2 − 0.2·0.5
    EXPECT_FLOAT_EQ(q[0], 1.1f);
    EXPECT_FLOAT_EQ(q[1], 1.1f);
    // r is 2.1·√2 / 2 = 1.485, just beyond the limit of 1.414.
    EXPECT_TRUE(has_nan(radial_distortion(wide, {2.1f, 2.1f, 0})));
    model::Intrinsic cropped;
    // The fourth field is the unit radius, which the record takes over as it is.
    cropped.distortion = model::optic::distortion::Panotools{0, -0.2, 0, 1.25};
    EXPECT_FLOAT_EQ(build_radial(cropped, Flavour::point_mapping)->radius, 1.25f);
}

TEST(ProjectionMath, SolveCubic)
{
    // Coefficients run from the constant term upwards. Slots without a real root hold 0, so a root
    // of 0 and a missing root look the same, and the roots are compared slot by slot, which makes
    // their order part of the contract. The last case is the equation behind r_max for a = -0.1:
    // 1.1 - 0.4·r³ = 0.
    struct Case {
        float c0, c1, c2, c3;
        std::array<float, 3> roots;
    } cases[] = {
        {1, 0, 0, 0, {0, 0, 0}},        // no variable term
        {-4, 0, 1, 0, {2, -2, 0}},      // quadratic
        {1, 0, 1, 0, {0, 0, 0}},        // quadratic without real roots
        {-3, 1.5f, 0, 0, {2, 0, 0}},    // linear
        {-8, 0, 0, 1, {2, 0, 0}},       // one real root first
        {-6, 11, -6, 1, {3, 2, 1}},     // three real roots, trigonometric form
        {1.1f, 0, 0, -0.4f, {1.4010197f, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c0 << " " << c.c1 << " " << c.c2 << " " << c.c3);
        const auto roots = solve_cubic(c.c0, c.c1, c.c2, c.c3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(roots[i], c.roots[i], 2e-6f) << i;
    }
    // Negative arguments need care, since std::pow with a negative base and a fractional exponent
    // gives NaN.
    EXPECT_EQ(cube_root(-8), -2);
    EXPECT_EQ(cube_root(0), 0);
    EXPECT_FLOAT_EQ(cube_root(27), 3);
}

// Treats v as a column vector, with the row as the first index of at, so in a product of matrices
// the rightmost factor acts first.
Vec3 apply(const Mat3& m, const Vec3& v)
{
    return {at(m, 0, 0) * v[0] + at(m, 0, 1) * v[1] + at(m, 0, 2) * v[2],
            at(m, 1, 0) * v[0] + at(m, 1, 1) * v[1] + at(m, 1, 2) * v[2],
            at(m, 2, 0) * v[0] + at(m, 2, 1) * v[1] + at(m, 2, 2) * v[2]};
}

void expect_near(const Mat3& a, const Mat3& b, float tolerance = 1e-6f)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "entry " << i;
}

TEST(ProjectionMath, Rotations)
{
    // A right-handed quarter turn about Z takes +X to +Y.
    const Mat4 quarter = rotate(identity4, float(pi / 2), {0, 0, 2});
    // Matrices are stored column by column: entry 1 is row 1 of column 0, the Y part of where +X
    // goes. The axis given has length 2, so the result also shows that rotate normalises it.
    EXPECT_NEAR(quarter[1], 1, 1e-7);
    EXPECT_NEAR(quarter[4], -1, 1e-7);
    EXPECT_EQ(quarter[15], 1);

    // Orders 6 and -1 compose like YPR; the flavours differ in the signs of
    // pitch and roll only.
    for (const int order : {6, -1}) {
        const Euler odd{static_cast<Euler_order>(order), 0.3, -0.2, 0.7};
        const Euler ypr{Euler_order::YPR, 0.3, -0.2, 0.7};
        EXPECT_EQ(euler_matrix(odd), euler_matrix(ypr));
        EXPECT_EQ(shader_euler_matrix(odd), shader_euler_matrix(ypr));
    }
    // The angles stand in the order yaw, roll, pitch, whatever the rotation order is: yaw 0.3,
    // roll -0.2, pitch 0.7.
    const Euler tilted{Euler_order::RPY, 0.3, -0.2, 0.7};
    expect_near(euler_matrix(tilted), shader_euler_matrix({Euler_order::RPY, 0.3, 0.2, -0.7}));
    // Yaw alone turns the forward direction towards -X.
    const Vec3 turned = apply(shader_euler_matrix({Euler_order::YPR, pi / 2, 0, 0}), {0, 1, 0});
    EXPECT_NEAR(turned[0], -1, 1e-6);
    // Each order applies its first angle first: RPY is Z·X·Y.
    const Euler e{Euler_order::RPY, 0.1, 0.2, 0.3};
    // One rotation per axis, each with the other two angles at zero: yaw turns about Z, pitch
    // about X and roll about Y.
    const Mat3 z = shader_euler_matrix({Euler_order::RPY, 0.1, 0, 0});
    const Mat3 x = shader_euler_matrix({Euler_order::RPY, 0, 0, 0.3});
    const Mat3 y = shader_euler_matrix({Euler_order::RPY, 0, 0.2, 0});
    expect_near(shader_euler_matrix(e), multiply(multiply(z, x), y));
    expect_near(shader_euler_matrix({Euler_order::YPR, 0.1, 0.2, 0.3}), multiply(multiply(y, x), z));

    // Matrices are given row by row; a quaternion gives its rotation.
    const model::spatial::rotation::Matrix rows{0, -1, 0, 1, 0, 0, 0, 0, 1};
    expect_near(rotation_matrix(rows), shader_euler_matrix({Euler_order::YPR, pi / 2, 0, 0}));
    const double s = std::sqrt(0.5);
    // The components are x, y, z, w. A quarter turn about Z has z = w = √½; doubling both gives
    // length 2, which must not scale the matrix.
    expect_near(rotation_matrix(model::spatial::rotation::Quaternion{0, 0, 2 * s, 2 * s}),
                shader_euler_matrix({Euler_order::YPR, pi / 2, 0, 0}));
    // A default quaternion is the identity, unlike one with four zeros, which yields no valid
    // point.
    EXPECT_EQ(rotation_matrix(model::spatial::rotation::Quaternion{}), identity3);
}

TEST(ProjectionMath, DirectionsAndPlanes)
{
    const Vec3 d = direction(0.4f, -0.3f);
    // Tripling the vector must not change the angles, as only its direction counts.
    const Vec3 angles = spherical({d[0] * 3, d[1] * 3, d[2] * 3});
    EXPECT_FLOAT_EQ(angles[0], 0.4f);
    EXPECT_FLOAT_EQ(angles[1], -0.3f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(spherical({1, nan, 0})[1]));
    EXPECT_TRUE(has_nan({0, 0, nan}));
    // Only NaN marks a point as invalid; infinity does not.
    EXPECT_FALSE(has_nan({0, 0, std::numeric_limits<float>::infinity()}));

    const Vec4 plane = pose_plane();
    EXPECT_EQ(plane, (Vec4{-0.0f, 1, 0, -1}));
    // -0 and 0 compare equal, so the sign needs a check of its own. It shows in the shader text,
    // where the plane is written out as a literal.
    EXPECT_TRUE(std::signbit(plane[0]));
    Vec3 hit;
    // The third argument is a second point on the ray, not a direction: from (0, 0, 0.5) through
    // (0, 1, 0.5) the ray keeps z = 0.5, whereas a direction of (0, 1, 0.5) would hit at z = 1.
    EXPECT_TRUE(intersect_plane(plane, {0, 0, 0.5f}, {0, 1, 0.5f}, hit));
    EXPECT_EQ(hit, (Vec3{0, 1, 0.5f}));
    EXPECT_FALSE(intersect_plane(plane, {0, 0, 0}, {1, 0, 0}, hit)); // parallel
    // A miss overwrites the earlier hit, so callers must go by the return value.
    EXPECT_EQ(hit, (Vec3{0, 0, 0}));
    EXPECT_FALSE(intersect_plane(plane, {0, 0, 0}, {0, -1, 0}, hit)); // behind
}

TEST(ProjectionMath, StageDomains)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const model::optic::Field_of_view fov{false, pi, 0.75};
    // Exactly forward maps to the centre of an equidistant image.
    const Vec3 centre = backward_projection(build_projection(fov, Projection::FISHEYE_EQUIDISTANT), {0, 1, 0});
    EXPECT_EQ(centre, (Vec3{0, 0, 0}));
    // A tiny offset must stay tiny: 1e-4 rad over the scale π/2 is about 6.4e-5.
    const Vec3 near = backward_projection(build_projection(fov, Projection::FISHEYE_EQUIDISTANT), {1e-4f, 1, 0});
    EXPECT_LT(std::abs(near[0]), 1e-3f);
    // Straight behind is nowhere in a lens's image.
    const model::optic::Field_of_view narrow{false, pi / 2, 0.75};
    // The direction is slightly off the rear axis. For a rectilinear lens, dividing by y alone
    // would mirror it to (0, -0.1), well inside the image, so the sign of y has to be looked at as
    // well.
    for (const auto kind : {Projection::FISHEYE_EQUIDISTANT, Projection::FISHEYE_EQUISOLID,
                            Projection::FISHEYE_STEREOGRAPHIC, Projection::RECTILINEAR}) {
        SCOPED_TRACE(int(kind));
        EXPECT_TRUE(has_nan(backward_projection(build_projection(narrow, kind), {0, -1, 0.1f})));
    }
    EXPECT_TRUE(has_nan(backward_projection(build_projection(fov, Projection::FISHEYE_EQUISOLID), {0, -1, 0})));
    EXPECT_TRUE(has_nan(backward_projection(build_projection(fov, Projection::EQUIRECTANGULAR), {nan, 1, 0})));
    // The edges of a plane are inside, beyond them outside.
    const model::image::Plane half{false, 0.5, 0, 0.5, 1};
    // The plane is the half from x = 0 to x = 1 of the whole -1 to 1 range, stretched to -1 to 1:
    // (0 - 0.5) / 0.5 = -1.
    EXPECT_EQ(forward_plane(half, {0, -1, 0}), (Vec3{-1, -1, 0}));
    EXPECT_EQ(forward_plane(half, {1, 1, 0}), (Vec3{1, 1, 0}));
    EXPECT_TRUE(has_nan(forward_plane(half, {-0.01f, 0, 0})));
    // Going backward the input is in the part's own -1 to 1 range, so 1.01 is outside.
    EXPECT_TRUE(has_nan(backward_plane(half, {1.01f, 0, 0})));
    // Outside the image circle of a fisheye.
    EXPECT_TRUE(has_nan(forward_projection(build_projection(fov, Projection::FISHEYE_EQUISOLID), {0.8f, 0.8f, 0})));
    // A zero quaternion is no rotation at all: nothing valid comes out.
    model::Extrinsic broken;
    broken.orientation.rotation = model::spatial::rotation::Quaternion{0, 0, 0, 0};
    EXPECT_TRUE(has_nan(backward_pose(build_pose(broken), {0, 1, 0})));
}

TEST(ProjectionMath, Parallax)
{
    model::Extrinsic raised;
    raised.position = {false, 0, 0, 0.5};
    const auto pose = build_pose(raised);
    // From (0, 0, 0.5) straight ahead meets y = 1 at (0, 1, 0.5).
    const Vec3 seen = forward_pose(pose, {0, 1, 0});
    const float l = std::sqrt(1.25f);
    EXPECT_FLOAT_EQ(seen[0], 0);
    EXPECT_FLOAT_EQ(seen[1], 1 / l);
    EXPECT_FLOAT_EQ(seen[2], 0.5f / l);
    // The way back meets y = 1 at (0, 1, 0.5) again and subtracts the position, which gives the
    // (0, 1, 0) it started from.
    const Vec3 back = backward_pose(pose, seen);
    EXPECT_NEAR(back[0], 0, 1e-7);
    EXPECT_NEAR(back[1], 1, 1e-6);
    EXPECT_NEAR(back[2], 0, 1e-6);
    // Looking away from the plane finds no point.
    EXPECT_TRUE(has_nan(forward_pose(pose, {0, -1, 0})));
}

} // namespace
} // namespace tavin::prj::qt::scenegraph
