// A view whose camera has the view's own projection, pose and plane shows
// every point where it is: the backward stages undo the forward ones.
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/scenegraph/map_point.h"
#include "tavin/prj/qt/scenegraph/projection_math.h"

namespace tavin::prj::qt::scenegraph {
namespace {

using model::optic::Projection;
namespace rotation = model::spatial::rotation;

constexpr double pi = 3.141592653589793;

// A rotation matrix as the model's row-by-row record.
rotation::Matrix as_rows(const Mat3& m)
{
    // at takes row and column, which hides that Mat3 itself is stored column by column.
    return {at(m, 0, 0), at(m, 0, 1), at(m, 0, 2), at(m, 1, 0), at(m, 1, 1),
            at(m, 1, 2), at(m, 2, 0), at(m, 2, 1), at(m, 2, 2)};
}

// The unit quaternion of a rotation matrix.
rotation::Quaternion as_quaternion(const Mat3& m)
{
    // The order is x, y, z, w. The branches choose a component of at least 1/2 to divide by, so s,
    // four times that component, does not fall below 2. The identity has trace 3, s = 4 and w = 1.
    // A half turn about x has the diagonal 1, -1, -1 and trace -1: the first formula would divide
    // by 0, while the x branch gives s = 4 and x = 1.
    const double m00 = at(m, 0, 0), m11 = at(m, 1, 1), m22 = at(m, 2, 2);
    const double trace = m00 + m11 + m22;
    if (trace > 0) {
        const double s = 2 * std::sqrt(trace + 1);
        return {(at(m, 2, 1) - at(m, 1, 2)) / s, (at(m, 0, 2) - at(m, 2, 0)) / s, (at(m, 1, 0) - at(m, 0, 1)) / s,
                s / 4};
    }
    if (m00 > m11 && m00 > m22) {
        const double s = 2 * std::sqrt(1 + m00 - m11 - m22);
        return {s / 4, (at(m, 0, 1) + at(m, 1, 0)) / s, (at(m, 0, 2) + at(m, 2, 0)) / s,
                (at(m, 2, 1) - at(m, 1, 2)) / s};
    }
    if (m11 > m22) {
        const double s = 2 * std::sqrt(1 + m11 - m00 - m22);
        return {(at(m, 0, 1) + at(m, 1, 0)) / s, s / 4, (at(m, 1, 2) + at(m, 2, 1)) / s,
                (at(m, 0, 2) - at(m, 2, 0)) / s};
    }
    const double s = 2 * std::sqrt(1 + m22 - m00 - m11);
    return {(at(m, 0, 2) + at(m, 2, 0)) / s, (at(m, 1, 2) + at(m, 2, 1)) / s, s / 4, (at(m, 1, 0) - at(m, 0, 1)) / s};
}

// A view and a camera sharing one intrinsic, one extrinsic and one plane.
model::View mirrored_view(Projection projection, double hfov, double ratio, const model::spatial::Rotation& rotation,
                          const model::image::Plane& plane)
{
    // View and camera point to the same two objects, so a later change through view.extrinsic
    // moves the camera as well. The plane is a plain value, copied to both.
    auto intrinsic = std::make_shared<model::Intrinsic>();
    intrinsic->projection = projection;
    intrinsic->fov = {false, hfov, ratio};
    auto extrinsic = std::make_shared<model::Extrinsic>();
    extrinsic->orientation.rotation = rotation;
    model::View view;
    view.intrinsic = intrinsic;
    view.extrinsic = extrinsic;
    view.image_plane = plane;
    view.camera->intrinsic = intrinsic;
    view.camera->extrinsic = extrinsic;
    view.camera->image_plane = plane;
    return view;
}

TEST(MapPoint, ViewWithItsOwnCameraMapsPointsToThemselves)
{
    struct Lens {
        Projection projection;
        double hfov_degrees;
    } lenses[] = {
        {Projection::NONE, 90},
        {Projection::RECTILINEAR, 100},
        {Projection::EQUIRECTANGULAR, 180},
        {Projection::FISHEYE_EQUIDISTANT, 180},
        {Projection::FISHEYE_EQUISOLID, 180},
        {Projection::FISHEYE_STEREOGRAPHIC, 180},
    };
    // With this plane the image covers the scene from -0.8 to 0.4 in x and from -0.6 to 0.8 in y,
    // so it is neither centred nor equally scaled, and a swapped or missing plane step shows.
    const model::image::Plane plane{false, 0.1, 0.2, 0.6, 0.7};
    // The fixed seed repeats the same poses from run to run. The braces below evaluate left to
    // right, so the draws have a defined order.
    std::mt19937 random(59);
    std::uniform_real_distribution<double> angle(-pi, pi);
    std::uniform_int_distribution<int> order(0, 5);
    constexpr int grid = 21;
    for (const auto& lens : lenses) {
        for (const double ratio : {1.0, 0.75, 0.5625}) {
            for (int pose = 0; pose < 4; ++pose) {
                const rotation::Euler euler{static_cast<rotation::Euler_order>(order(random)), angle(random),
                                            angle(random), angle(random) / 2};
                const Mat3 m = shader_euler_matrix(euler);
                // One rotation in the three forms the model accepts. build_view has to treat them
                // alike, so the results are compared with each other as well as with the scene
                // point.
                const model::spatial::Rotation forms[] = {euler, as_rows(m), as_quaternion(m)};
                View_computation computations[3];
                for (int form = 0; form < 3; ++form)
                    computations[form] = build_view(
                        mirrored_view(lens.projection, lens.hfov_degrees * pi / 180, ratio, forms[form], plane),
                        Flavour::point_mapping);
                const auto& forward = *computations[0].forward_projection;
                int valid = 0;
                for (int i = 0; i < grid; ++i)
                    for (int j = 0; j < grid; ++j) {
                        // Cell centres of the view's own image, placed in the scene by its plane.
                        const float u = -1 + (i + 0.5f) * 2 / grid, v = -1 + (j + 0.5f) * 2 / grid;
                        // u = -1 becomes -0.8, u = 0 becomes -0.2 and u = 1 becomes 0.4. map_point
                        // has to undo this before it applies the lens.
                        const Vec3 scene{float((u + 1) * plane.width + 2 * plane.x - 1),
                                         float((v + 1) * plane.height + 2 * plane.y - 1), 0};
                        // Applies the lens alone to find out whether it covers this point; NaN
                        // means it does not, and map_point must then give NaN too.
                        const Vec3 seen = forward_projection(forward, {u, v, 0});
                        SCOPED_TRACE(testing::Message() << "projection " << int(lens.projection) << " ratio " << ratio
                                                        << " pose " << pose << " point " << u << ", " << v);
                        const Vec3 results[] = {map_point(computations[0], scene), map_point(computations[1], scene),
                                                map_point(computations[2], scene)};
                        if (has_nan(seen)) {
                            EXPECT_TRUE(has_nan(results[0]));
                            continue;
                        }
                        ++valid;
                        // Single-precision asin loses digits within 1° of a pole.
                        const double norm = std::sqrt(seen[0] * seen[0] + seen[1] * seen[1] + seen[2] * seen[2]);
                        // The pole is the z axis, and cos(1°) is about 0.99985. NONE is tested
                        // first, so the quotient is not formed for it: its points are not treated
                        // as directions.
                        const bool polar =
                            lens.projection != Projection::NONE && std::abs(seen[2] / norm) > std::cos(pi / 180);
                        const float tolerance = polar ? 1e-4f : 1e-5f;
                        for (int form = 0; form < 3; ++form) {
                            // ASSERT ends the whole test here, since the comparisons below mean
                            // nothing for NaN.
                            ASSERT_FALSE(has_nan(results[form])) << "form " << form;
                            EXPECT_NEAR(results[form][0], scene[0], tolerance) << "form " << form;
                            EXPECT_NEAR(results[form][1], scene[1], tolerance) << "form " << form;
                            EXPECT_NEAR(results[form][0], results[0][0], tolerance) << "form " << form;
                            EXPECT_NEAR(results[form][1], results[0][1], tolerance) << "form " << form;
                        }
                    }
                // Only fisheyes lose points: the corners outside their image circle.
                const bool fisheye = lens.projection == Projection::FISHEYE_EQUIDISTANT ||
                                     lens.projection == Projection::FISHEYE_EQUISOLID ||
                                     lens.projection == Projection::FISHEYE_STEREOGRAPHIC;
                // Keeps the loop from passing because points were skipped. On a square image the
                // circle covers π/4 of the grid, about 346 of 441 cells, above the 330 required;
                // the other projections must keep all 441.
                EXPECT_GE(valid, fisheye ? grid * grid * 3 / 4 : grid * grid);
            }
        }
    }
}

TEST(MapPoint, ParallaxCancelsBetweenViewAndCamera)
{
    auto view = mirrored_view(Projection::RECTILINEAR, pi / 2, 0.75, rotation::Euler{rotation::Euler_order::YPR, 0.2, 0.1, -0.1},
                              model::image::Plane{});
    // The extrinsic is shared, so this moves the camera too. What the position adds on the way out
    // must be taken away on the way back, leaving each point in place.
    view.extrinsic->position = {false, 0.2, -0.3, 0.5};
    const auto computation = build_view(view, Flavour::point_mapping);
    for (const float x : {-0.9f, -0.3f, 0.0f, 0.4f, 0.95f})
        for (const float y : {-0.9f, 0.0f, 0.7f}) {
            const Vec3 p = map_point(computation, {x, y, 0});
            ASSERT_FALSE(has_nan(p)) << x << ", " << y;
            EXPECT_NEAR(p[0], x, 1e-5);
            EXPECT_NEAR(p[1], y, 1e-5);
        }
}

TEST(MapPoint, ViewWithoutCameraGivesTheWorldDirection)
{
    auto view = mirrored_view(Projection::EQUIRECTANGULAR, 2 * pi, 0.5, rotation::Quaternion{}, model::image::Plane{});
    view.camera.reset();
    const auto computation = build_view(view, Flavour::point_mapping);
    EXPECT_FALSE(computation.camera);
    // The image spans 2π across and, with ratio 0.5, π in height, so x = 0.25 is 0.25 * π and y =
    // 0.5 is 0.5 * π / 2, both π/4. Without a camera the result is that direction and not a source
    // point.
    const Vec3 d = map_point(computation, {0.25f, 0.5f, 0});
    const Vec3 angles = spherical(d);
    EXPECT_FLOAT_EQ(angles[0], float(pi / 4));
    EXPECT_FLOAT_EQ(angles[1], float(pi / 4));
    // A camera without a lens or pose gives its view no picture.
    auto lensless = mirrored_view(Projection::RECTILINEAR, 1, 1, rotation::Quaternion{}, model::image::Plane{});
    // Drops the camera's pointer alone; the view keeps the shared lens, so the missing picture is
    // due to the camera.
    lensless.camera->intrinsic.reset();
    EXPECT_FALSE(build_view(lensless, Flavour::shader).camera);
}

} // namespace
} // namespace tavin::prj::qt::scenegraph
