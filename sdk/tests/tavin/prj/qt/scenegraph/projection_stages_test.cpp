/*
 * Checks what each projection stage adds to a Shader_context: named values with their type and
 * dynamic flag, and one statement in the shader body. A stage takes a context and returns it
 * extended, so stages chain by handing the context on. Static stages that change nothing are left
 * out, while dynamic ones stay because their values may change later. With the context's build
 * flag off the same calls replace only the values, which lets a picture follow a moving camera
 * with the shader text unchanged.
 */
#include <cmath>
#include <functional>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stage_fixture.h"
#include "tavin/prj/model/extrinsic.h"
#include "tavin/prj/qt/scenegraph/projection_math.h"
#include "tavin/prj/qt/scenegraph/projection_stages.h"

namespace tavin::prj::qt::scenegraph {
namespace {

using model::optic::Projection;
using test::float_literal;
using test::values_of;
using test::Value_set;
namespace rotation = model::spatial::rotation;

const double nan = std::numeric_limits<double>::quiet_NaN();
// The pose plane y = 1 is written into the statement itself rather than passed as a named value.
// Spaces, digits and the minus sign of the first zero are all part of the compared text.
const char* const plane_literal =
    " vec4( -0.0000000000000000, 1.0000000000000000, 0.0000000000000000, -1.0000000000000000) ";

// Expected values are formatted by Shader_value itself, so the entries built with this check which
// numbers are stored and do not pin down the number format.
template <typename T>
std::string literal(const T& value)
{
    return Shader_value{value, false, ""}.literal();
}

// A default orientation is the identity quaternion, so pose({}, {}) is the pose that changes
// nothing.
Pose_computation pose(model::spatial::Position position, model::spatial::Orientation orientation)
{
    model::Extrinsic extrinsic;
    extrinsic.position = position;
    extrinsic.orientation = orientation;
    return build_pose(extrinsic);
}

// Mirrors the entries across the diagonal, so 1 and 3 change places. For a rotation this is also
// the inverse, which is what the forward pose stage is expected to hold.
Mat3 transposed(const Mat3& m) { return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}; }

// Each case runs one stage on an empty context and compares the values and the statement it left
// there.
TEST(ProjectionStages, ValuesStatementsAndOmissions)
{
    // Takes the dynamic flag last so that static cases can drop it; Field_of_view itself has it
    // first.
    const auto fov = [](double h, double k, bool dynamic = false) { return model::optic::Field_of_view{dynamic, h, k}; };
    const rotation::Euler turned{rotation::Euler_order::YPR, 0.3, 0.1, -0.2};
    // The shader flavour has other signs for pitch and roll than euler_matrix. Both angles are
    // nonzero here, so a stage that used the wrong flavour would fail.
    const Mat3 r = shader_euler_matrix(turned);
    // Given row by row, while Mat3 is stored column by column. That is why the expected value
    // below starts 0, 1, 0 where this starts 0, -1, 0.
    const rotation::Matrix rows{0, -1, 0, 1, 0, 0, 0, 0, 1};
    struct Case {
        const char* name;
        std::function<Shader_context(Shader_context)> stage;
        // A plane is stored as its low and high corners in the -1 to 1 range. For x = 0.25 and
        // width 0.5 these are 2·0.25 - 1 = -0.5 and 2·0.75 - 1 = 0.5.
        Value_set values;
        std::string statement; // empty: the stage is omitted
    } cases[] = {
        // Planes.
        {"static whole plane is omitted", [](Shader_context c) { return forward_plane_stage({}, std::move(c)); }, {}, ""},
        {"static plane with a NaN field is omitted",
         [](Shader_context c) { return backward_plane_stage({false, nan, 0, 1, 1}, std::move(c)); }, {}, ""},
        {"dynamic whole plane",
         [](Shader_context c) { return forward_plane_stage({true, 0, 0, 1, 1}, std::move(c)); },
         {{"fwd_plane", "vec4 ", true, literal(Vec4{-1, -1, 1, 1})}},
         "if (t_valid) t_valid = t_forward_plane(t_particle, fwd_plane);\n"},
        {"static part of the camera image",
         [](Shader_context c) { return backward_plane_stage({false, 0.25, 0, 0.5, 1}, std::move(c)); },
         {{"bck_plane", "vec4 ", false, literal(Vec4{-0.5f, -1, 0.5f, 1})}},
         "if (t_valid) t_valid = t_backward_plane(t_particle, bck_plane);\n"},
        // Poses.
        {"static pose at the origin without rotation is omitted",
         [](Shader_context c) { return forward_pose_stage(pose({}, {rotation::Euler{}, false}), std::move(c)); }, {}, ""},
        {"static identity quaternion pose at the origin is omitted",
         [](Shader_context c) { return backward_pose_stage(pose({}, {}), std::move(c)); }, {}, ""},
        {"static pose at (0, 0, NaN) is omitted",
         [](Shader_context c) { return backward_pose_stage(pose({false, 0, 0, nan}, {}), std::move(c)); }, {}, ""},
        {"dynamic position at the origin",
         [](Shader_context c) { return forward_pose_stage(pose({true, 0, 0, 0}, {rotation::Euler{}, false}), std::move(c)); },
         {{"fwd_pos", "vec3 ", true, literal(Vec3{0, 0, 0})}, {"fwd_rot", "mat3 ", false, literal(identity3)}},
         std::string("if (t_valid) t_valid = t_forward_pose(t_particle, fwd_pos, fwd_rot, ") + plane_literal + ");\n"},
        {"dynamic orientation, forward rotation transposed",
         [&](Shader_context c) { return forward_pose_stage(pose({false, 1, 2, 3}, {turned, true}), std::move(c)); },
         {{"fwd_pos", "vec3 ", false, literal(Vec3{1, 2, 3})}, {"fwd_rot", "mat3 ", true, literal(transposed(r))}},
         std::string("if (t_valid) t_valid = t_forward_pose(t_particle, fwd_pos, fwd_rot, ") + plane_literal + ");\n"},
        {"backward Euler rotation as it is",
         [&](Shader_context c) { return backward_pose_stage(pose({}, {turned, false}), std::move(c)); },
         {{"bck_pos", "vec3 ", false, literal(Vec3{0, 0, 0})}, {"bck_rot", "mat3 ", false, literal(r)}},
         std::string("if (t_valid) t_valid = t_backward_pose(t_particle, bck_pos, bck_rot, ") + plane_literal + ");\n"},
        {"backward matrix rotation, row by row",
         [&](Shader_context c) { return backward_pose_stage(pose({}, {rows, false}), std::move(c)); },
         {{"bck_pos", "vec3 ", false, literal(Vec3{0, 0, 0})}, {"bck_rot", "mat3 ", false, literal(Mat3{0, 1, 0, -1, 0, 0, 0, 0, 1})}},
         std::string("if (t_valid) t_valid = t_backward_pose(t_particle, bck_pos, bck_rot, ") + plane_literal + ");\n"},
        // Projections.
        {"backward none", [](Shader_context c) { return backward_projection_stage(projection::None{}, std::move(c)); }, {},
         "t_backward_none(t_particle);\n"},
        {"forward none", [](Shader_context c) { return forward_projection_stage(projection::None{}, std::move(c)); }, {},
         "t_forward_none(t_particle);\n"},
        {"backward equidistant h 2, k 0.75",
         [&](Shader_context c) {
             // The scale is h/2 = 1, and both vfov and the vertical scale are 0.75 times their
             // horizontal counterparts: 1.5 and 0.75. The backward stage needs the angles as well
             // as the scales.
             return backward_projection_stage(build_projection(fov(2, 0.75), Projection::FISHEYE_EQUIDISTANT), std::move(c));
         },
         {{"bck_hfov", "float ", false, float_literal(2)},
          {"bck_vfov", "float ", false, float_literal(1.5f)},
          {"bck_scale_hfov", "float ", false, float_literal(1)},
          {"bck_scale_vfov", "float ", false, float_literal(0.75f)}},
         "if (t_valid) t_valid = t_backward_equidistant(t_particle, bck_hfov, bck_vfov, bck_scale_hfov, bck_scale_vfov);\n"},
        {"forward equidistant scales y too",
         [&](Shader_context c) {
             // Forward, the two scales are enough, so no angles are added to the context.
             return forward_projection_stage(build_projection(fov(2, 0.75), Projection::FISHEYE_EQUIDISTANT), std::move(c));
         },
         {{"fwd_scale_hfov", "float ", false, float_literal(1)}, {"fwd_scale_vfov", "float ", false, float_literal(0.75f)}},
         "if (t_valid) t_valid = t_forward_equidistant(t_particle, fwd_scale_hfov, fwd_scale_vfov);\n"},
        {"backward equisolid, dynamic",
         [&](Shader_context c) {
             // The dynamic flag of the field of view passes to every value derived from it. The
             // scale is 2·sin(h/4) = 2·sin(0.5), about 0.959, and 0.75 times that vertically.
             return backward_projection_stage(build_projection(fov(2, 0.75, true), Projection::FISHEYE_EQUISOLID), std::move(c));
         },
         {{"bck_hfov", "float ", true, float_literal(2)},
          {"bck_scale_hfov", "float ", true, float_literal(2 * std::sin(0.5f))},
          {"bck_scale_vfov", "float ", true, float_literal(0.75f * 2 * std::sin(0.5f))}},
         "if (t_valid) t_valid = t_backward_equisolid(t_particle, bck_hfov, bck_scale_hfov, bck_scale_vfov);\n"},
        {"forward stereographic",
         [&](Shader_context c) {
             // 2·tan(h/4) = 2·tan(0.5), about 1.093, and the same vertically because k is 1.
             return forward_projection_stage(build_projection(fov(2, 1), Projection::FISHEYE_STEREOGRAPHIC), std::move(c));
         },
         {{"fwd_scale_hfov", "float ", false, float_literal(2 * std::tan(0.5f))},
          {"fwd_scale_vfov", "float ", false, float_literal(2 * std::tan(0.5f))}},
         "if (t_valid) t_valid = t_forward_stereographic(t_particle, fwd_scale_hfov, fwd_scale_vfov);\n"},
        {"backward equirectangular",
         [&](Shader_context c) {
             // h/2 = 2, and k = 0.5 halves that to 1 for the vertical scale.
             return backward_projection_stage(build_projection(fov(4, 0.5), Projection::EQUIRECTANGULAR), std::move(c));
         },
         {{"bck_scale_hfov", "float ", false, float_literal(2)}, {"bck_scale_vfov", "float ", false, float_literal(1)}},
         "if (t_valid) t_valid = t_backward_equirectangular(t_particle, bck_scale_hfov, bck_scale_vfov);\n"},
        {"forward rectilinear with fov 0 still runs",
         [&](Shader_context c) {
             // tan(0) makes both scales 0. The stage is still added, even though the field of view
             // is static.
             return forward_projection_stage(build_projection(fov(0, 0.75), Projection::RECTILINEAR), std::move(c));
         },
         {{"fwd_scale_hfov", "float ", false, float_literal(0)}, {"fwd_scale_vfov", "float ", false, float_literal(0)}},
         "if (t_valid) t_valid = t_forward_rectilinear(t_particle, fwd_scale_hfov, fwd_scale_vfov);\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Shader_context built = c.stage(Shader_context{});
        EXPECT_EQ(values_of(built), c.values);
        // Taken from the case's name and used only for omitted stages, so the name of an omitted
        // pose case must contain "pose" and that of any other omitted case must not.
        const bool pose_stage = std::string(c.name).find("pose") != std::string::npos;
        if (c.statement.empty()) {
            EXPECT_TRUE(built.body.empty());
            // A pose stage adds the shared pose definition even when omitted.
            EXPECT_EQ(built.functions.size(), pose_stage ? 1u : 0u);
            EXPECT_TRUE(built.closing.empty());
            continue;
        }
        // The stage is handed over along with its result.
        test::expect_stage(c.stage, built, c.values, c.statement);
    }
}

TEST(ProjectionStages, RectilinearWithRatioOneScalesAlike)
{
    // With k = 1 both scales are tan(1.2 / 2), about 0.684.
    const auto context = backward_projection_stage(
        build_projection({false, 1.2, 1}, Projection::RECTILINEAR), Shader_context{});
    // A missing name makes at throw, and a value of another type makes boost::get throw, so either
    // fails the test rather than passing unnoticed.
    EXPECT_FLOAT_EQ(boost::get<float>(context.values.at("bck_scale_vfov").value),
                    boost::get<float>(context.values.at("bck_scale_hfov").value));
}

TEST(ProjectionStages, RefreshChangesOnlyValues)
{
    // Build with one pose and field of view, refresh with others: the text
    // stays, the values follow, the flags stay as built.
    const auto build_with = [](double yaw, double hfov, Shader_context context) {
        // Position, orientation, field of view and plane are all marked dynamic, which is what
        // allows the final loop to demand the flag of every value.
        const auto p = pose({true, 0, 0, 0.5}, {rotation::Euler{rotation::Euler_order::RPY, yaw, 0, 0}, true});
        context = forward_projection_stage(build_projection({true, hfov, 0.75}, Projection::RECTILINEAR), std::move(context));
        context = forward_pose_stage(p, std::move(context));
        // The plane is the same in both runs, so its values stay equal; the differences come from
        // the yaw and the field of view.
        return backward_plane_stage({true, 0.1, 0.1, 0.5, 0.5}, std::move(context));
    };
    const Shader_context built = build_with(0.1, 1.0, Shader_context{});
    // A copy, because the context as first built is still needed to compare the text with.
    Shader_context refreshing = built;
    // From here on the stages replace values and leave the text alone. The calls must match those
    // of the build, as the existing statements refer to the values by name.
    refreshing.build = false;
    const Shader_context refreshed = build_with(0.4, 1.5, refreshing);
    EXPECT_TRUE(test::same_text(refreshed, built));
    EXPECT_NE(values_of(refreshed), values_of(built));
    // The new field of view of 1.5 gives tan(0.75), about 0.932; the first build had tan(0.5),
    // about 0.546.
    EXPECT_FLOAT_EQ(boost::get<float>(refreshed.values.at("fwd_scale_hfov").value), std::tan(0.75f));
    // The flags have to outlast a refresh, not just the first build.
    for (const auto& [name, value] : refreshed.values)
        EXPECT_TRUE(value.dynamic) << name;
}

} // namespace
} // namespace tavin::prj::qt::scenegraph
