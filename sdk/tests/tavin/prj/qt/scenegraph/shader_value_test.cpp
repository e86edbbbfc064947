/*
 * Pins the exact GLSL text produced from shader values and from a context that gathers them,
 * comparing whole strings so that spacing, digit count and order all matter. Single values are
 * rendered first, as constants or uniforms. One context is then carried through lookups, text
 * insertion and the shared definitions, so later expectations depend on what earlier steps left in
 * it.
 */
#include <gtest/gtest.h>

#include "tavin/prj/qt/scenegraph/shader_context.h"
#include "tavin/prj/qt/scenegraph/shader_value.h"

namespace tavin::prj::qt::scenegraph {
namespace {

TEST(ShaderValue, Declarations)
{
    struct Case {
        // Initialised as value, dynamic flag, name. A true flag gives a uniform whose number is
        // dropped, so 0.5f never shows up in the fwd_scale_hfov text. Constants print 16 decimals
        // of the stored float: 0.1f becomes 0.1000000014901161, and -0.0f keeps its sign.
        Shader_value value;
        const char* declaration;
    } cases[] = {
        {{1.0f, false, "one"}, "const highp float one =  1.0000000000000000 ;\n"},
        {{0.5f, true, "fwd_scale_hfov"}, "uniform highp float fwd_scale_hfov;\n"},
        {{Vec2{0.25f, -2}, false, "v2"}, "const highp vec2 v2 =  vec2( 0.2500000000000000, -2.0000000000000000) ;\n"},
        {{Vec3{0, 0, 0.1f}, false, "v3"},
         "const highp vec3 v3 =  vec3( 0.0000000000000000, 0.0000000000000000, 0.1000000014901161) ;\n"},
        {{Vec4{-0.0f, 1, 0, -1}, false, "plane"},
         "const highp vec4 plane =  vec4( -0.0000000000000000, 1.0000000000000000, 0.0000000000000000, "
         "-1.0000000000000000) ;\n"},
        {{Vec4{-1, -1, 1, 1}, true, "fwd_plane"}, "uniform highp vec4 fwd_plane;\n"},
        {{Mat2{1, 2, 3, 4}, false, "m2"},
         "const highp mat2 m2 =  mat2( 1.0000000000000000, 2.0000000000000000, 3.0000000000000000, "
         "4.0000000000000000) ;\n"},
        {{identity3, false, "bck_rot"},
         "const highp mat3 bck_rot =  mat3( 1.0000000000000000, 0.0000000000000000, 0.0000000000000000, "
         "0.0000000000000000, 1.0000000000000000, 0.0000000000000000, 0.0000000000000000, 0.0000000000000000, "
         "1.0000000000000000) ;\n"},
        {{identity3, true, "fwd_rot"}, "uniform highp mat3 fwd_rot;\n"},
        {{identity4, true, "m4"}, "uniform highp mat4 m4;\n"},
    };
    for (const auto& c : cases) {
        // All cases share one assertion, so the name tells which one failed.
        SCOPED_TRACE(c.value.name);
        EXPECT_EQ(c.value.declaration(), c.declaration);
    }
    // The table has mat4 only as a uniform, which prints no elements; this covers its 16 numbers.
    const Shader_value m4{identity4, false, "m4"};
    EXPECT_EQ(m4.literal(), " mat4( 1.0000000000000000, 0.0000000000000000, 0.0000000000000000, 0.0000000000000000, "
                            "0.0000000000000000, 1.0000000000000000, 0.0000000000000000, 0.0000000000000000, "
                            "0.0000000000000000, 0.0000000000000000, 1.0000000000000000, 0.0000000000000000, "
                            "0.0000000000000000, 0.0000000000000000, 0.0000000000000000, 1.0000000000000000) ");
    // The trailing space separates type from name in a declaration, and the literal's own outer
    // spaces cause the double space after the equals sign.
    EXPECT_EQ(Shader_value{}.glsl_type(), "float ");
    EXPECT_EQ(Shader_value{}.literal(), " 0.0000000000000000 ");
}

TEST(ShaderContext, CollectsValuesDefinitionsAndStatements)
{
    Shader_context context;
    EXPECT_TRUE(context.build);
    EXPECT_EQ(context.declarations(), "");

    // A new name makes a constant float 0; the same name gives the same value.
    Shader_value& made = context.value("fwd_plane");
    EXPECT_EQ(made.value.which(), 0);
    EXPECT_FALSE(made.dynamic);
    EXPECT_EQ(made.name, "fwd_plane");
    // Comparing addresses shows that the lookup returns the stored entry, not a copy, so the
    // writes through made below reach declarations().
    EXPECT_EQ(&context.value("fwd_plane"), &made);
    made.value = Vec4{-1, -1, 1, 1};
    made.dynamic = true;
    // Assigning replaces the initial float, so the declared type follows the new value. Output is
    // sorted by name, not by creation: bck_plane, bck_pos, fwd_plane.
    context.value("bck_pos").value = Vec3{0, 0, 0};
    context.value("bck_plane").value = 2.0f;
    EXPECT_EQ(context.declarations(), "const highp float bck_plane =  2.0000000000000000 ;\n"
                                      "const highp vec3 bck_pos =  vec3( 0.0000000000000000, 0.0000000000000000, "
                                      "0.0000000000000000) ;\n"
                                      "uniform highp vec4 fwd_plane;\n");

    // Definitions: each text once, in byte order of the texts.
    context.add_function("void b() {}\n");
    context.add_function("void a() {}\n");
    context.add_function("void b() {}\n");
    EXPECT_EQ(context.functions, (std::set<std::string>{"void a() {}\n", "void b() {}\n"}));
    context.append_body("first;\n");
    context.append_body("second;\n");
    // Each closing goes in front of earlier ones, so the last added comes out first, unlike the
    // body.
    context.prepend_closing("1");
    context.prepend_closing("2");
    EXPECT_EQ(context.body, (std::vector<std::string>{"first;\n", "second;\n"}));
    EXPECT_EQ(context.closing, (std::deque<std::string>{"2", "1"}));

    // The shared definitions are added in build mode only, once.
    context = add_shared_pose_definition(add_shared_pose_definition(std::move(context)));
    EXPECT_EQ(context.functions.count(std::string(shared_pose_definition)), 1u);
    // The pose text is already stored; clearing the flag now affects only the projection call.
    context.build = false;
    context = add_shared_projection_definition(std::move(context));
    EXPECT_EQ(context.functions.count(std::string(shared_projection_definition)), 0u);
}

} // namespace
} // namespace tavin::prj::qt::scenegraph
