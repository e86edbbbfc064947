// The setup built from a script, the report of a script that gives none,
// and scripts written by Hugin's own tools.
#include "tavin/prj/util/pto/pto_import.h"

#include <cmath>
#include <regex>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/command.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "tavin/prj/model/view.h"

namespace tavin::prj::util::pto {
namespace {

using namespace model;

// These digits round to the double nearest pi, so most expected angles below can be compared with
// EXPECT_EQ instead of a tolerance.
constexpr double pi = 3.141592653589793;

// The outcome of one parse. A refused script leaves `setup` null; an accepted one leaves `report`
// empty and `reports` at 0. The tests check `setup` first and print `report` when it is missing.
struct Imported {
    std::unique_ptr<Setup> setup;
    std::string report;
    int reports = 0;
};

// The sink writes into the local `result` by reference, so it may run only while parse is running.
// Each call overwrites the text and raises the count, so a second report would show in `reports`
// even though only the last text is kept.
Imported import(const std::string& text)
{
    Imported result;
    result.setup = parse(text, [&](const std::string& report) {
        result.report = report;
        ++result.reports;
    });
    return result;
}

// Returns a view of the first scene, in the order of the image lines. The index is not checked, so
// it must be below the number of views. The reference points into the setup, which the caller has
// to keep alive.
const View& view_of(const Setup& setup, std::size_t index)
{
    return **std::next(setup.scenes.begin()->views.begin(), long(index));
}

TEST(PtoImport, EmptyTextGivesOneEmptyScene)
{
    const auto imported = import("");
    ASSERT_TRUE(imported.setup);
    ASSERT_EQ(imported.setup->scenes.size(), 1u);
    EXPECT_EQ(imported.setup->scenes.begin()->views.size(), 0u);
    EXPECT_EQ(imported.setup->scenes.begin()->metadata->name, "Hugin Nona Script");
    EXPECT_EQ(imported.reports, 0);
}

// The first line of a report depends on how the script failed: a line the grammar cannot match, a
// link value that is not an integer, or a refusal by an action, which names its line. The echo
// runs to the end of the text. It starts at the stop position for the first two, so at "v=x" in
// mid-line, but at the start of the line for a refusal.
TEST(PtoImport, ReportsEchoTheRestOfTheText)
{
    struct {
        std::string text;
        std::string report;
    } cases[] = {
        {"p w10 h10\nx y\nmore\n",
         "pto parsing error.\n-------------------------\nParsing failed\nstopped at: x y\nmore\n\"\n"
         "-------------------------\n"},
        {"i w1 h1 v=x\n",
         "boost::spirit::qi::expectation_failure\n-------------------------\nParsing failed\nstopped at: "
         "v=x\n\"\n-------------------------\n"},
        {"i w1 h1\ni w2 h2 v=3\n",
         "line 2: link to a missing image: v=3\n-------------------------\nParsing failed\nstopped at: i w2 h2 "
         "v=3\n\"\n-------------------------\n"},
        {"p w2000 h1000 f2 v360\ni w1 h1 vinf\n",
         "line 2: number not finite: vinf\n-------------------------\nParsing failed\nstopped at: i w1 h1 "
         "vinf\n\"\n-------------------------\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto imported = import(c.text);
        EXPECT_FALSE(imported.setup);
        EXPECT_EQ(imported.reports, 1);
        EXPECT_EQ(imported.report, c.report);
    }
}

// Without a sink, parse prints the report itself. The expected text ends in two line ends: the
// report's own and the one added when printing.
TEST(PtoImport, DefaultSinkPrintsTheReportWithALineEnd)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(parse("q\n"));
    // The log may write to standard output too; the report comes last.
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::EndsWith("pto parsing error.\n-------------------------\nParsing failed\nstopped at: q\n\"\n"
                                  "-------------------------\n\n"));
}

TEST(PtoImport, BuildsCamerasFromImageLines)
{
    const auto imported = import("p f2 w2000 h1000 v360\n"
                                 "i w4000 h3000 f0 v90 d40 e-30 n\"a.jpg\"\n"
                                 "i w4000 h3000 f0 v90 S0,2000,0,3000 n\"b.jpg\"\n"
                                 "i w400 h300 f2 v180 S0,100,0,50 Va2 Vx40 Vy30 n\"c.jpg\"\n");
    ASSERT_TRUE(imported.setup) << imported.report;
    const Scene& scene = *imported.setup->scenes.begin();
    // The panorama's width over its height, 2000 / 1000. The ratio inside a field of view is the
    // other way round, height over width: 0.5 for the panorama and 3000 / 4000 = 0.75 for the
    // first image.
    EXPECT_EQ(scene.aspect_ratio, 2.0);
    ASSERT_EQ(scene.views.size(), 3u);

    const View& a = view_of(*imported.setup, 0);
    EXPECT_EQ(a.intrinsic->projection, optic::Projection::EQUIRECTANGULAR);
    EXPECT_EQ(a.intrinsic->fov, (optic::Field_of_view{true, 2 * pi, 0.5}));
    EXPECT_EQ(a.intrinsic->metadata->name, "intrinsics - master");
    EXPECT_EQ(a.camera->metadata->name, "a.jpg");
    EXPECT_EQ(a.camera->intrinsic->fov, (optic::Field_of_view{false, pi / 2, 0.75}));
    // Offsets are fractions of the image's sizes: d40 gives 40 / 4000, and e-30 gives 30 / 3000
    // with its sign turned.
    EXPECT_EQ(a.camera->intrinsic->offset.x, 0.01);
    EXPECT_EQ(a.camera->intrinsic->offset.y, 0.01); // y points up
    EXPECT_TRUE(a.camera->photometric->mask == photometric::Mask(photometric::mask::Decay{1.0}));
    EXPECT_EQ(a.camera->intrinsic->metadata->name, "intrinsic - a.jpg");

    // A crop keeps its rectangle on a rectilinear lens.
    const View& b = view_of(*imported.setup, 1);
    // S lists left, right, top and bottom in pixels. S0,2000,0,3000 on a 4000 by 3000 image keeps
    // the left half at full height, hence a width of 0.5 and a height of 1.
    EXPECT_EQ(b.camera->image_plane, (image::Plane{false, 0, 0, 0.5, 1}));
    // On a rectilinear lens the width goes with the tangent of the half angle, so half of a 90
    // degree image covers 2 * atan(0.5), about 53 degrees, and not 45. The ratio then follows the
    // part shown, 3000 / 2000.
    EXPECT_DOUBLE_EQ(b.camera->intrinsic->fov.value, 2 * std::atan(std::tan(pi / 4) * 0.5));
    EXPECT_EQ(b.camera->intrinsic->fov.ratio, 1.5);

    // A circular fisheye's crop is the square of its circle; the
    // vignetting centre (image centre + Vx, Vy) is measured from the centre
    // of the part shown, in its sizes, y up.
    const View& c = view_of(*imported.setup, 2);
    // The plane's y counts up from the bottom: the top rows are the highest.
    EXPECT_EQ(c.camera->image_plane, (image::Plane{false, 25.0 / 400, 250.0 / 300, 50.0 / 400, 50.0 / 300}));
    EXPECT_TRUE(c.camera->photometric->mask == photometric::Mask(photometric::mask::Radial{0, 1, 1, 0, {}}));
    // The crop is 100 by 50 pixels, so the circle's square has side 50 and its centre at (50, 25).
    // The vignetting centre is (200 + 40, 150 + 30) = (240, 180), which lies 190 to the right and
    // 155 below. Both are divided by 50, and the second is negative because y points up.
    EXPECT_TRUE(c.camera->photometric->vignetting_correction ==
              photometric::Vignetting_correction(photometric::vignetting_correction::Radial{2, 0, 0, 0, {false, 190.0 / 50, -155.0 / 50}}));
}

// In a script `a=0` takes the value of `a` from image 0. The second image links every parameter
// that the first one sets, the third only some of them, which separates sharing a node from
// copying values.
TEST(PtoImport, LinksSharePerParameterAndSharedNodesAreAdjustedOnce)
{
    const auto imported = import("i w400 h300 f0 v90 a0.1 b0 c0 d20 e0 g0 t0 y10 p0 r0 TrX1 TrY2 TrZ3 Va2 Vx40 "
                                 "Vb0 Vc0 Vd0 Vy0 n\"a\"\n"
                                 "i w400 h300 f=0 v=0 a=0 b=0 c=0 d=0 e=0 g=0 t=0 y=0 p=0 r=0 TrX=0 TrY=0 TrZ=0 "
                                 "Va=0 Vb=0 Vc=0 Vd=0 Vx=0 Vy=0 n\"b\"\n"
                                 "i w400 h300 f=0 v60 a=0 y=0 p5 r=0 n\"c\"\n");
    ASSERT_TRUE(imported.setup) << imported.report;
    const View &a = view_of(*imported.setup, 0), &b = view_of(*imported.setup, 1), &c = view_of(*imported.setup, 2);
    // Every group linked: one node each, adjusted once.
    EXPECT_EQ(a.camera->intrinsic, b.camera->intrinsic);
    // d20 over a width of 400. Two cameras hold this node, so converting it once per camera would
    // divide by 400 twice.
    EXPECT_EQ(a.camera->intrinsic->offset.x, 0.05);
    EXPECT_EQ(a.camera->photometric, b.camera->photometric);
    EXPECT_EQ(boost::get<photometric::vignetting_correction::Radial>(*a.camera->photometric->vignetting_correction)
                  .offset.x,
              0.1);
    EXPECT_EQ(a.camera->extrinsic, b.camera->extrinsic);
    EXPECT_EQ(a.extrinsic, b.extrinsic); // one view pose for one camera pose
    // TrX 1, TrY 2, TrZ 3: a view at (1, 3, 2) / 4 sees what that camera sees.
    EXPECT_EQ(a.extrinsic->position, (spatial::Position{false, 0.25, 0.75, 0.5}));
    // The translation went into the view's pose alone; the camera's own position stays at its
    // default.
    EXPECT_EQ(a.camera->extrinsic->position, spatial::Position{});
    // Some parameters linked: the linked values are copied, the node is
    // the image's own.
    EXPECT_NE(c.camera->intrinsic, a.camera->intrinsic);
    // `f=0` brings the projection over while v60 remains the image's own. In the distortion below,
    // 0.1 comes through `a=0`, and b and c, which the line leaves out, are 0.
    EXPECT_EQ(c.camera->intrinsic->projection, optic::Projection::RECTILINEAR);
    EXPECT_EQ(c.camera->intrinsic->fov.value, 60 * pi / 180);
    EXPECT_TRUE(c.camera->intrinsic->distortion == optic::Distortion(optic::distortion::Panotools{0.1, 0, 0}));
    // The angles stand in the order yaw, roll, pitch, with yaw negated: y10 copied through the
    // link, r0 likewise, and the image's own p5.
    EXPECT_EQ(boost::get<spatial::rotation::Euler>(c.camera->extrinsic->orientation.rotation),
              (spatial::rotation::Euler{spatial::rotation::Euler_order::YPR, -10 * pi / 180, 0, 5 * pi / 180}));
    EXPECT_NE(c.camera->extrinsic, a.camera->extrinsic);
    EXPECT_EQ(c.extrinsic->metadata->name, "extrinsics - master");
}

// Scripts written by pto_gen and pto_var import with the values they set.
TEST(PtoImport, ReadsWhatHuginsToolsWrite)
{
    test::Temp_dir dir;
    // A binary PPM of 40 by 30 pixels with three bytes each. These sizes are the divisors in the
    // expected offsets, shear and vignetting centre below.
    std::string ppm = "P6 40 30 255\n" + std::string(40 * 30 * 3, '\x40');
    test::write_file_bytes(dir / "a.ppm", ppm);
    test::write_file_bytes(dir / "b.ppm", ppm);
    // Opens a single quote that the command closes after the path, so a directory name with blanks
    // stays one word.
    const std::string d = "'" + dir.path().string() + "/";
    int status = 0;
    // The steps are joined by &&, so a tool that fails or runs out of time gives a nonzero status.
    // The digit that ends a pto_var name is the image number: `TrX1` belongs to the second image.
    // v1 is unlinked in one run and set in the next, which lets the two fields of view differ.
    test::run_command("cd " + d + "' && timeout 60 pto_gen -p 3 -f 120 -o g.pto a.ppm b.ppm >/dev/null 2>&1 && "
                      "timeout 60 pto_var --set 'y0=30,p0=-20,r0=10,TrX1=1,TrY1=2,TrZ1=3,d0=4,e0=-5,g1=0.01,"
                      "t1=0.02,a0=0.01,b0=-0.02,c0=0.03,Va0=2,Vx0=3,Vy0=-2' --unlink v1 -o s.pto g.pto "
                      ">/dev/null 2>&1 && timeout 60 pto_var --set v1=100 -o u.pto s.pto >/dev/null 2>&1",
                      status);
    ASSERT_EQ(status, 0);
    const std::string text = test::read_file_bytes(dir / "u.pto");
    const auto imported = import(text);
    ASSERT_TRUE(imported.setup) << imported.report;
    const View &a = view_of(*imported.setup, 0), &b = view_of(*imported.setup, 1);
    EXPECT_EQ(a.camera->intrinsic->projection, optic::Projection::FISHEYE_EQUIDISTANT);
    EXPECT_DOUBLE_EQ(a.camera->intrinsic->fov.value, 120 * pi / 180);
    EXPECT_DOUBLE_EQ(b.camera->intrinsic->fov.value, 100 * pi / 180);
    EXPECT_EQ(boost::get<spatial::rotation::Euler>(a.camera->extrinsic->orientation.rotation),
              (spatial::rotation::Euler{spatial::rotation::Euler_order::YPR, -30 * pi / 180, 10 * pi / 180,
                                        -20 * pi / 180}));
    EXPECT_EQ(b.extrinsic->position, (spatial::Position{false, 0.25, 0.75, 0.5}));
    // d0=4 and e0=-5 become 4 / 40 and, with y turned up, 5 / 30. The shear below divides g and t
    // by the same sizes but keeps their signs.
    EXPECT_EQ(a.camera->intrinsic->offset, (image::Offset{false, 4.0 / 40, 5.0 / 30}));
    EXPECT_EQ(b.camera->intrinsic->shear, (image::Shear{false, 0.01 / 40, 0.02 / 30}));
    EXPECT_TRUE(a.camera->intrinsic->distortion == optic::Distortion(optic::distortion::Panotools{0.01, -0.02, 0.03}));
    EXPECT_TRUE(a.camera->photometric->vignetting_correction ==
              photometric::Vignetting_correction(
                  photometric::vignetting_correction::Radial{2, 0, 0, 0, {false, 3.0 / 40, 2.0 / 30}}));

    // A CR LF copy imports alike.
    const auto crlf = import(std::regex_replace(text, std::regex("\n"), "\r\n"));
    ASSERT_TRUE(crlf.setup) << crlf.report;
    EXPECT_EQ(crlf.setup->scenes.begin()->views.size(), 2u);
}

} // namespace
} // namespace tavin::prj::util::pto
