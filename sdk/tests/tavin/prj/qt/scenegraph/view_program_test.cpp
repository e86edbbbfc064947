// Every program variant is written to files and compiled by
// glslangValidator (glslang-tools) as desktop GLSL 3.30 and as GLSL ES 3.00.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/command.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/scenegraph/view_program.h"

namespace tavin::prj::qt::scenegraph {
namespace {

using model::optic::Projection;
namespace rotation = model::spatial::rotation;
namespace mask = model::photometric::mask;
namespace vc = model::photometric::vignetting_correction;

// Generates program texts from model views and checks them in two ways: as GLSL, by handing them
// to an external compiler, and as text, by comparing stage order, layout and logged warnings.
// Views come from make_view, which sets up the geometry, and the tests or variants() then change
// single parts of it. The usual path is build_view, then generate_view_program, which fills a
// Shader_context, then build_view_sources, which makes the vertex and fragment text. A context's
// version has to be set before generation; 0 stands for desktop and 1 for ES.
constexpr double pi = 3.141592653589793;
// variants() pairs this list with itself, so a projection added here adds a row and a column of
// programs to compile.
const Projection projections[] = {Projection::NONE,
                                  Projection::RECTILINEAR,
                                  Projection::EQUIRECTANGULAR,
                                  Projection::FISHEYE_EQUIDISTANT,
                                  Projection::FISHEYE_EQUISOLID,
                                  Projection::FISHEYE_STEREOGRAPHIC};

// Compiles every (name, text) with glslangValidator; the file name's
// extension tells the stage.
void expect_compiles(const std::vector<std::pair<std::string, std::string>>& programs)
{
    tavin::test::Temp_dir dir;
    // The paths become the word list of a shell loop, quoted so that a space in the directory does
    // not split them.
    std::string files;
    for (const auto& [name, text] : programs) {
        tavin::test::write_file_bytes(dir / name, text);
        files += " '" + (dir / name).string() + "'";
    }
    // One file per call: glslangValidator links files given together.
    int status = 0;
    // A file that compiles prints nothing; one that fails prints its name and its log. The ||
    // branch swallows the compiler's exit status, so the verdict is the output being empty. A
    // missing glslangValidator also takes that branch and fails the test. The loop goes on after a
    // failure, so one run shows all failing files.
    const std::string output = tavin::test::run_command(
        "cd '" + dir.path().string() + "' && for f in" + files + "; do glslangValidator \"$f\" >\"$f.log\" 2>&1 || { echo \"$f\"; cat \"$f.log\"; }; done",
        status);
    // The streamed lambda runs only when the expectation fails. It looks for the first program, in
    // list order, whose file name occurs in the output, and shows its source beside the compiler's
    // log.
    EXPECT_EQ(output, "") << "first failing text:\n" << [&] {
        for (const auto& [name, text] : programs)
            if (output.find(name) != std::string::npos)
                return text;
        return std::string();
    }();
}

// The name becomes the stem of a file name, so it has to be unique among the variants: two equal
// names would write to the same file and one text would go uncompiled.
struct Variant {
    std::string name;
    model::View view;
};

// One view with every part set as asked.
model::View make_view(Projection forward, Projection backward, bool dynamic, const model::spatial::Rotation& rotation)
{
    // The parts are written through their pointers at once, which relies on a default View already
    // having its intrinsic, extrinsic and camera.
    model::View view;
    view.intrinsic->projection = forward;
    view.intrinsic->fov = {dynamic, 2.0, 0.75};
    view.extrinsic->orientation = {rotation, dynamic};
    // Static views get an offset of 0.25 on the last axis while dynamic ones stay at zero, so the
    // two kinds also differ in whether there is any translation.
    view.extrinsic->position = {dynamic, 0, 0, dynamic ? 0 : 0.25};
    // Both image planes differ from the full plane {0, 0, 1, 1}, so the plane stages have
    // something to do on the forward and on the backward side.
    view.image_plane = {dynamic, 0.1, 0, 0.5, 1};
    view.camera->intrinsic->projection = backward;
    view.camera->intrinsic->fov = {dynamic, 1.5, 0.5625};
    view.camera->extrinsic->orientation = {rotation, dynamic};
    view.camera->image_plane = {dynamic, 0, 0.5, 1, 0.5};
    return view;
}

std::vector<Variant> variants()
{
    std::vector<Variant> all;
    const rotation::Euler euler{rotation::Euler_order::PYR, 0.2, -0.1, 0.3};
    int n = 0;
    // The braces are evaluated left to right, so n has already grown when its parity is taken:
    // pair0 sees 1 and is static, pair1 sees 2 and is dynamic. With six projections in the inner
    // loop the flag follows the backward projection, for instance static for NONE and dynamic for
    // RECTILINEAR.
    for (const auto forward : projections)
        for (const auto backward : projections)
            all.push_back({"pair" + std::to_string(n++), make_view(forward, backward, (n % 2) == 0, euler)});
    // The pairs above all use Euler angles; these cover the other ways to give a rotation, each as
    // a static and as a dynamic value.
    for (const bool dynamic : {false, true}) {
        const std::string d = dynamic ? "dynamic" : "static";
        all.push_back({"matrix_" + d, make_view(Projection::RECTILINEAR, Projection::FISHEYE_EQUISOLID, dynamic,
                                                rotation::Matrix{0, -1, 0, 1, 0, 0, 0, 0, 1})});
        // This quaternion is not of unit length: its squares sum to 0.95.
        all.push_back({"quaternion_" + d, make_view(Projection::EQUIRECTANGULAR, Projection::RECTILINEAR, dynamic,
                                                    rotation::Quaternion{0.1, 0.2, 0.3, 0.9})});
        all.push_back({"identity_" + d, make_view(Projection::EQUIRECTANGULAR, Projection::RECTILINEAR, dynamic,
                                                  rotation::Quaternion{})});
    }
    // Lens and photometric variants on one geometry.
    const auto with = [&](const std::string& name, auto change) {
        // A fresh view for each variant, so that a change made for one cannot reach the next
        // through a shared part.
        auto view = make_view(Projection::RECTILINEAR, Projection::FISHEYE_EQUIDISTANT, false, euler);
        change(view);
        all.push_back({name, std::move(view)});
    };
    with("distortion", [](model::View& v) {
        v.camera->intrinsic->distortion = model::optic::distortion::Panotools{0.01, -0.02, 0.03};
        v.camera->intrinsic->offset = {false, 0.01, -0.02};
        v.camera->intrinsic->shear = {false, 0.001, 0.002};
    });
    // Passing boost::none leaves that half of the photometric part unset, so masks and vignetting
    // corrections are compiled alone first and then together.
    const auto photometric = [&](const std::string& name, boost::optional<model::photometric::Mask> m,
                                 boost::optional<model::photometric::Vignetting_correction> v) {
        with(name, [&](model::View& view) {
            view.camera->photometric = std::make_shared<model::Photometric>();
            view.camera->photometric->mask = m;
            view.camera->photometric->vignetting_correction = v;
        });
    };
    photometric("mask_constant", model::photometric::Mask(mask::Constant{0.5}), boost::none);
    photometric("mask_decay", model::photometric::Mask(mask::Decay{0.2}), boost::none);
    photometric("mask_radial", model::photometric::Mask(mask::Radial{0, 1, 1, 0, {false, 0.1, 0}}), boost::none);
    photometric("mask_map", model::photometric::Mask(mask::Map{}), boost::none);
    photometric("vignetting_radial", boost::none,
                model::photometric::Vignetting_correction(vc::Radial{1, -0.2, 0.1, -0.01, {false, 0, 0.05}}));
    photometric("vignetting_flat_field", boost::none, model::photometric::Vignetting_correction(vc::Flat_field{}));
    photometric("mask_and_vignetting", model::photometric::Mask(mask::Radial{1, 0, 0, 0, {}}),
                model::photometric::Vignetting_correction(vc::Radial{1, 0.1, 0, 0, {}}));
    // Two bytes cannot be a PNG picture, but the test compiles text and samples nothing, so the
    // kind of content is what counts.
    with("embedded_imagery", [](model::View& v) { v.camera->imagery->content = model::imagery::Embedded{"png", {1, 2}}; });
    // From here on whole parts are null, so build_view and the generator have to cope with a view
    // lacking its camera, or its own lens and pose.
    with("no_camera", [](model::View& v) { v.camera.reset(); });
    with("no_pose_no_lens", [](model::View& v) {
        v.intrinsic.reset();
        v.extrinsic.reset();
    });
    return all;
}

// The 53 variants in two versions with two stages give 212 files, and the scene programs add 16.
// They are gathered first and compiled in one shell run.
TEST(ViewProgram, EveryVariantCompilesOnDesktopAndEs)
{
    std::vector<std::pair<std::string, std::string>> programs;
    for (const auto& variant : variants())
        for (const int version : {0, 1}) {
            // Each version starts from an empty context, because generation adds its text to the
            // context it is given.
            Shader_context context;
            context.version = version;
            context = generate_view_program(build_view(variant.view, Flavour::shader), std::move(context));
            // A value that is not finite would have no usable GLSL literal; stopping here names
            // the variant instead of leaving a compiler message to be traced back.
            ASSERT_FALSE(non_finite_part(context)) << variant.name;
            const auto sources = build_view_sources(context, 0);
            const std::string name = variant.name + (version == 0 ? "_gl" : "_es");
            programs.emplace_back(name + ".vert", sources.vertex);
            programs.emplace_back(name + ".frag", sources.fragment);
        }
    for (const int version : {0, 1})
        for (const std::uint64_t views : {1u, 2u, 7u, 32u}) {
            const auto sources = build_scene_sources(views, version);
            const std::string name = "scene" + std::to_string(views) + (version == 0 ? "_gl" : "_es");
            programs.emplace_back(name + ".vert", sources.vertex);
            programs.emplace_back(name + ".frag", sources.fragment);
        }
    expect_compiles(programs);
}

TEST(ViewProgram, StagesRunInTheirOrder)
{
    // The view is given a lens distortion, a mask and a vignetting correction on top of
    // make_view's planes, shear and pose, so that a long chain of stages shows up in one body.
    auto view = make_view(Projection::RECTILINEAR, Projection::FISHEYE_EQUISOLID, false,
                          rotation::Euler{rotation::Euler_order::YPR, 0.1, 0, 0});
    view.camera->intrinsic->distortion = model::optic::distortion::Panotools{0, -0.1, 0};
    view.camera->photometric = std::make_shared<model::Photometric>();
    view.camera->photometric->mask = mask::Decay{0.5};
    view.camera->photometric->vignetting_correction = vc::Radial{1, 0.1, 0, 0, {}};
    const auto context = generate_view_program(build_view(view, Flavour::shader), Shader_context{});
    std::vector<std::string> heads;
    // Cuts a statement at the parenthesis of its stage call. In "if (t_valid) t_valid =
    // t_forward_plane(" the search starts after the assignment, which skips the parenthesis of the
    // if. A statement without the assignment gives npos, and npos + 1 wraps to 0, so the search
    // starts at the beginning.
    for (const auto& statement : context.body)
        heads.push_back(statement.substr(0, statement.find('(', statement.find("t_valid = ") + 1)));
    // The order is that of the mapping: out of the panorama through the forward stages, into the
    // camera through the backward ones, then sampling, and last the factors applied to the sampled
    // colour.
    EXPECT_THAT(heads, testing::ElementsAre("if (t_valid) t_valid = t_forward_plane", "if (t_valid) t_valid = t_forward_rectilinear",
                                            "if (t_valid) t_valid = t_forward_pose", "if (t_valid) t_valid = t_backward_pose",
                                            "if (t_valid) t_valid = t_backward_equisolid", "if (t_valid) t_valid = t_distortion",
                                            "shear_shift", "if (t_valid) t_valid = t_backward_plane", "t_sample_source",
                                            "t_mask_decay", "t_vignetting_radial"));
    // Each statement has its own closing entry, even if that is empty, so the two lists stay in
    // step.
    EXPECT_EQ(context.closing.size(), context.body.size());

    // A refresh with changed values keeps the text byte for byte.
    view.intrinsic->fov.value = 1.0;
    // The changes alter numbers but keep the same stages in use; a refresh writes no text, so it
    // could not bring in a stage that the built program lacks.
    view.camera->extrinsic->position.x = 3;
    view.camera->intrinsic->distortion = model::optic::distortion::Panotools{0.2, 0, 0};
    // A copy is refreshed, which leaves the built context to compare with.
    Shader_context refreshing = context;
    refreshing.build = false;
    const auto refreshed = generate_view_program(build_view(view, Flavour::shader), refreshing);
    EXPECT_EQ(refreshed.functions, context.functions);
    EXPECT_EQ(refreshed.body, context.body);
    EXPECT_EQ(refreshed.closing, context.closing);
    // Shows that the refresh did store new values; one that did nothing would pass the three text
    // checks above.
    EXPECT_NE(refreshed.values.at("fwd_scale_hfov").literal(), context.values.at("fwd_scale_hfov").literal());
}

TEST(ViewProgram, SourceTextLayout)
{
    // The context is filled by hand with one function and no values or stages, so the fixed text
    // around them can be checked on its own.
    Shader_context context;
    context.version = 1;
    context.add_function("void f() {}\n");
    const auto sources = build_view_sources(context, 0);
    EXPECT_THAT(sources.vertex, testing::StartsWith("#version 300 es \nlayout(location = 0) in highp vec2 pos;"));
    // The first line gives way to version, extension and precision (its
    // newline stays); no values: the sampler line is followed by the
    // definitions.
    EXPECT_THAT(sources.fragment, testing::StartsWith("#version 300 es \n#ifdef GL_ES\nprecision highp float;\n"
                                                      "precision highp int;\n#endif\n\n#ifdef GL_ES\n"));
    EXPECT_THAT(sources.fragment, testing::HasSubstr("uniform highp sampler2D source; \nvoid f() {}\n"));
    // The second argument picks the sampler: 0 gives sampler2D, while 2 gives the external image
    // sampler and the extension line it needs.
    const auto external = build_view_sources(context, 2);
    EXPECT_THAT(external.fragment,
                testing::StartsWith("#version 300 es \n#extension GL_OES_EGL_image_external_essl3 : require \n"));
    EXPECT_THAT(external.fragment, testing::HasSubstr("uniform highp samplerExternalOES source; \n"));
    EXPECT_THAT(build_scene_sources(5, 0).fragment, testing::HasSubstr("const int t_layers = 5;"));
}

class Failing_optimizer : public Shader_optimizer {
public:
    using Shader_optimizer::Shader_optimizer;
    bool optimize(const std::string&, std::string& output) override
    {
        // Leaves text in the output before reporting failure, so a caller that used the output
        // without looking at the result would be found out.
        output += "untouched";
        return false;
    }
};

TEST(ViewProgram, FailedOptimisationKeepsTheGeneratedText)
{
    const Optimizer_factory failing = [](int target, int stage) {
        return std::make_unique<Failing_optimizer>(target, stage);
    };
    const auto context = generate_view_program(build_view(model::View{}, Flavour::shader), Shader_context{});
    // Capturing starts after the program is generated, so the records come from building the
    // sources. The plain build also falls inside it, and the exact match on two records means that
    // it logs nothing.
    tavin::test::Log_capture log;
    const auto view = build_view_sources(context, 0, failing);
    const auto plain = build_view_sources(context, 0);
    EXPECT_THAT(view.vertex, testing::StartsWith("#version 330 core \nlayout"));
    EXPECT_THAT(view.fragment,
                testing::StartsWith("#version 330 core \n#ifdef GL_ES\nprecision highp float;\nprecision highp int;\n#endif\nin "));
    EXPECT_THAT(log.records(),
                testing::ElementsAre(
                    tavin::test::Log_capture::Record{log::Severity::Warning,
                                                     "tavin::prj::qt::scenegraph: Optimising a view program's vertex "
                                                     "text failed: it is used as generated."},
                    tavin::test::Log_capture::Record{log::Severity::Warning,
                                                     "tavin::prj::qt::scenegraph: Optimising a view program's "
                                                     "fragment text failed: it is used as generated."}));
    EXPECT_EQ(view.vertex, plain.vertex);
    // Built after the records were checked, so warnings from these calls do not disturb the count
    // above.
    const auto scene = build_scene_sources(3, 1, failing);
    EXPECT_EQ(scene.vertex, build_scene_sources(3, 1).vertex);
    EXPECT_EQ(scene.fragment, build_scene_sources(3, 1).fragment);
    // The fallback text has to be a working program as well, not just equal to the unoptimised
    // one.
    expect_compiles({{"failed.vert", view.vertex}, {"failed.frag", view.fragment}, {"scene.frag", scene.fragment}});
}

TEST(ViewProgram, NumbersThatAreNotFiniteGetNoProgram)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        // A std::function, because the lambdas capture nan and inf by reference and so do not
        // convert to plain function pointers.
        std::function<void(model::View&)> change;
        // The value or stage that the warning has to name; null marks the case that is expected to
        // pass.
        const char* part;
    } cases[] = {
        {"sound view", [](model::View&) {}, nullptr},
        {"NaN field of view", [&](model::View& v) { v.intrinsic->fov.value = nan; }, "fwd_scale_hfov"},
        {"infinite position", [&](model::View& v) { v.extrinsic->position.x = inf; }, "fwd_pos"},
        {"NaN plane", [&](model::View& v) { v.camera->image_plane.width = nan; }, "bck_plane"},
        {"infinite distortion",
         [&](model::View& v) { v.camera->intrinsic->distortion = model::optic::distortion::Panotools{inf, 0, 0}; },
         "t_distortion"},
        {"NaN shear", [&](model::View& v) { v.camera->intrinsic->shear.x = nan; }, "shear_shift"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = make_view(Projection::RECTILINEAR, Projection::RECTILINEAR, false,
                              rotation::Euler{rotation::Euler_order::YPR, 0.1, 0, 0});
        c.change(view);
        // Generation itself accepts such numbers; the check on the finished context is what turns
        // them down.
        const auto context = generate_view_program(build_view(view, Flavour::shader), Shader_context{});
        tavin::test::Log_capture log;
        const bool sound = check_finite_view_program(context, "6f1c…");
        EXPECT_EQ(sound, c.part == nullptr);
        if (sound) {
            EXPECT_TRUE(log.records().empty());
            continue;
        }
        // Has to be an ASSERT, since the lines below index the first record.
        ASSERT_EQ(log.records().size(), 1u);
        EXPECT_EQ(log.records()[0].severity, log::Severity::Warning);
        EXPECT_THAT(log.records()[0].text, testing::StartsWith("tavin::prj::qt::scenegraph: View 6f1c… gets no program: "
                                                               "a number is not finite in "));
        EXPECT_THAT(log.records()[0].text, testing::HasSubstr(c.part));
    }
}

} // namespace
} // namespace tavin::prj::qt::scenegraph
