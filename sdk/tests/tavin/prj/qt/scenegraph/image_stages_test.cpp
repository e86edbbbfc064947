/*
 * Checks the text and values that the image stages add to a Shader_context, without running a
 * shader. A stage takes a context, adds its values, statement and functions, and returns it, so
 * stages chain by passing one result into the next. The table runs single stages on an empty
 * context and compares the result with the expected values and statement, or expects no text where
 * the stage is omitted. The other two tests start from a context that already holds something: a
 * value of another type, or a finished build that is then refreshed.
 */
#include <cmath>
#include <functional>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stage_fixture.h"
#include "tavin/prj/qt/scenegraph/image_stages.h"

namespace tavin::prj::qt::scenegraph {
namespace {

using test::float_literal;
using test::values_of;
using test::Value_set;
namespace mask = model::photometric::mask;
namespace vc = model::photometric::vignetting_correction;

// Stands for a coefficient that is not a number; the cases below pin down whether a stage counts
// it as zero or not.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The expected literals come from Shader_value itself, so these cases check which numbers arrive
// and not how they are written out. The parameters are floats because the vectors hold floats.
std::string vec4_literal(float a, float b, float c, float d) { return Shader_value{Vec4{a, b, c, d}, false, ""}.literal(); }
std::string vec2_literal(float a, float b) { return Shader_value{Vec2{a, b}, false, ""}.literal(); }

// The radial cases mark out when the polynomial is used: 1, 0, 0, 0 and 1, 0.5, 0.2, 0.1 are
// written, but with the last coefficient non-zero a zero in the first or second place omits the
// stage. An offset whose flag is true still yields a constant.
TEST(ImageStages, ValuesStatementsAndOmissions)
{
    struct Case {
        const char* name;
        std::function<Shader_context(Shader_context)> stage;
        Value_set values;
        const char* statement; // nullptr: the stage is omitted
    } cases[] = {
        {"constant mask 0 still masks", [](Shader_context c) { return mask_constant_stage(mask::Constant{0}, std::move(c)); },
         {{"msk_constant", "float ", false, float_literal(0)}}, "t_mask_constant(msk_constant);\n"},
        {"decay mask", [](Shader_context c) { return mask_decay_stage(mask::Decay{0.25}, std::move(c)); },
         {{"msk_decay_param", "float ", false, float_literal(0.25f)}}, "t_mask_decay(msk_decay_param);\n"},
        {"radial mask 1, 0, 0, 0",
         [](Shader_context c) { return mask_radial_stage(mask::Radial{1, 0, 0, 0, {true, 0.1, -0.2}}, std::move(c)); },
         {{"msk_radial_params", "vec4 ", false, vec4_literal(1, 0, 0, 0)},
          {"msk_radial_offset", "vec2 ", false, vec2_literal(0.1f, -0.2f)}},
         "t_mask_radial(msk_radial_params, msk_radial_offset);\n"},
        {"radial mask 1, 0.5, 0.2, 0.1",
         [](Shader_context c) { return mask_radial_stage(mask::Radial{1, 0.5, 0.2, 0.1, {}}, std::move(c)); },
         {{"msk_radial_params", "vec4 ", false, vec4_literal(1, 0.5f, 0.2f, 0.1f)},
          {"msk_radial_offset", "vec2 ", false, vec2_literal(0, 0)}},
         "t_mask_radial(msk_radial_params, msk_radial_offset);\n"},
        {"radial mask 0, 0.5, 0.2, 0.1 is omitted",
         [](Shader_context c) { return mask_radial_stage(mask::Radial{0, 0.5, 0.2, 0.1, {}}, std::move(c)); }, {}, nullptr},
        {"radial mask 1, 0, 0.2, 0.1 is omitted",
         [](Shader_context c) { return mask_radial_stage(mask::Radial{1, 0, 0.2, 0.1, {}}, std::move(c)); }, {}, nullptr},
        {"radial mask with NaN c4 and c6 counts them as non-zero",
         [](Shader_context c) { return mask_radial_stage(mask::Radial{0, 1, nan, nan, {}}, std::move(c)); }, {}, nullptr},
        {"radial vignetting correction",
         [](Shader_context c) { return vignetting_radial_stage(vc::Radial{1, -0.1, 0.05, 0, {false, 0.01, 0}}, std::move(c)); },
         {{"vigcor_radial_params", "vec4 ", false, vec4_literal(1, -0.1f, 0.05f, 0)},
          {"vigcor_radial_offset", "vec2 ", false, vec2_literal(0.01f, 0)}},
         "t_vignetting_radial(vigcor_radial_params, vigcor_radial_offset);\n"},
        {"radial vignetting correction omitted like the mask",
         [](Shader_context c) { return vignetting_radial_stage(vc::Radial{0, 0.5, 0.2, 0.1, {}}, std::move(c)); }, {}, nullptr},
        {"distortion: ratio, r_max, a, b, c, d, radius",
         [](Shader_context c) {
             // The record's order is not the call's: its fifth and sixth numbers, 0.75 and 2.5,
             // come first in the statement, then 0.1, -0.2, 0 and 1.1, then the radius 1.25. 1.1f
             // is written as 1.1000000238418579 because a float is widened to double.
             return distortion_stage(Radial_distortion{0.1, -0.2, 0, 1.1f, 0.75f, 2.5f, 1.25f}, std::move(c));
         },
         {},
         "if (t_valid) t_valid = t_distortion(t_particle, 0.7500000000000000, 2.5000000000000000, 0.1000000000000000, "
         "-0.2000000000000000, 0.0000000000000000, 1.1000000238418579, 1.2500000000000000);\n"},
        {"distortion with zero coefficients is omitted",
         [](Shader_context c) { return distortion_stage(Radial_distortion{0, 0, 0, 1, 1, 2}, std::move(c)); }, {}, nullptr},
        {"distortion with NaN coefficients is omitted",
         [](Shader_context c) { return distortion_stage(Radial_distortion{nan, nan, nan, 1, 1, 2}, std::move(c)); }, {}, nullptr},
        {"identity shear and shift still writes its statement",
         [](Shader_context c) { return shear_shift_stage(Lens_computation{identity3, {}, {}}, std::move(c)); }, {},
         "shear_shift(t_particle, mat3( 1.0000000000000000, 0.0000000000000000, 0.0000000000000000, 0.0000000000000000, "
         "1.0000000000000000, 0.0000000000000000, 0.0000000000000000, 0.0000000000000000, 1.0000000000000000));\n"},
        {"an offset of 0.25 makes the seventh number 0.5",
         [](Shader_context c) {
             // The scene runs from -1 to 1, two units wide, so an offset of a quarter of the width
             // becomes 0.5. The matrix is written column by column, which makes the seventh number
             // the x shift.
             return shear_shift_stage(Lens_computation{build_shear_shift({}, {false, 0.25, 0}), {}, {}}, std::move(c));
         },
         {},
         "shear_shift(t_particle, mat3( 1.0000000000000000, 0.0000000000000000, 0.0000000000000000, 0.0000000000000000, "
         "1.0000000000000000, 0.0000000000000000, 0.5000000000000000, 0.0000000000000000, 1.0000000000000000));\n"},
        {"extern imagery samples the source", [](Shader_context c) { return extern_imagery_stage(std::move(c)); }, {},
         "t_sample_source(t_particle);\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Shader_context built = c.stage(Shader_context{});
        EXPECT_EQ(values_of(built), c.values);
        // An omitted stage must leave no text at all, as a function or closing part without its
        // statement would still alter the program. The null statement goes no further than this
        // branch.
        if (!c.statement) {
            EXPECT_TRUE(built.body.empty());
            EXPECT_TRUE(built.functions.empty());
            EXPECT_TRUE(built.closing.empty());
            continue;
        }
        test::expect_stage(c.stage, built, c.values, c.statement);
    }
}

TEST(ImageStages, StoringTakesTheNewTypeAndKeepsTheFlag)
{
    Shader_context context;
    // Prepares the entry the stage is about to write with a float and a raised flag, so both must
    // be replaced. which() is the index of the type held, 3 being the place of Vec4.
    auto& old = context.value("msk_radial_params");
    old.value = 3.0f;
    old.dynamic = true;
    context = mask_radial_stage(mask::Radial{1, 0, 0, 0, {}}, std::move(context));
    EXPECT_EQ(context.values.at("msk_radial_params").value.which(), 3);
    // The stages of masks and corrections make constants, whatever was there.
    EXPECT_FALSE(context.values.at("msk_radial_params").dynamic);
}

TEST(ImageStages, RefreshKeepsTheBuiltNumbersInTheText)
{
    const Shader_context built =
        shear_shift_stage(Lens_computation{build_shear_shift({}, {}), {}, {}},
                          distortion_stage(Radial_distortion{0, -0.2, 0, 1.2f, 1, 1.4f}, Shader_context{}));
    // A copy, so that the built context remains for the comparison. With build false the stages
    // run again on other numbers, none of which would omit them. Distortion and shear numbers
    // stand in the statements as literals, so new ones reach the program through a new build and
    // not through a refresh.
    Shader_context refreshing = built;
    refreshing.build = false;
    const Shader_context refreshed =
        shear_shift_stage(Lens_computation{build_shear_shift({true, 0.1, 0.1}, {true, 0.3, 0}), {}, {}},
                          distortion_stage(Radial_distortion{0.5, 0, 0, 0.5f, 1, 1.1f}, refreshing));
    EXPECT_TRUE(test::same_text(refreshed, built));
}

} // namespace
} // namespace tavin::prj::qt::scenegraph
