// Import plus map_point against PanoTools: for each script, Hugin's
// pano_trafo maps panorama pixels into image 0, and the imported setup's
// first view must find the same image points.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/pano_trafo.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/scenegraph/map_point.h"
#include "tavin/prj/qt/scenegraph/projection_math.h"
#include "tavin/prj/qt/scenegraph/view_computation.h"
#include "tavin/prj/util/pto/pto_import.h"

namespace tavin::prj::util::pto {
namespace {

using namespace tavin::prj::qt::scenegraph;

constexpr int pano_width = 360, pano_height = 180;

using Pixel = test::Pano_pixel;

// Hugin puts pixel centres on integers.
double to_normalised(double pixel, int size) { return (pixel - (size - 1) / 2.0) / (size / 2.0); }
double to_pixel(double normalised, int size) { return normalised * (size / 2.0) + (size - 1) / 2.0; }


const model::View& view_of(const model::Setup& setup, std::size_t index)
{
    return **std::next(setup.scenes.begin()->views.begin(), long(index));
}

TEST(PtoGeometry, ImportAgreesWithPanoTrafo)
{
    struct {
        const char* name;
        std::string images; // image lines; the one compared is `image`
        int width, height;
        int image = 0;
    } cases[] = {
        {"yaw 30", "i w400 h300 f0 v90 y30 p0 r0 n\"a\"\n", 400, 300},
        {"yaw -30", "i w400 h300 f0 v90 y-30 p0 r0 n\"a\"\n", 400, 300},
        {"pitch 20", "i w400 h300 f0 v90 y0 p20 r0 n\"a\"\n", 400, 300},
        {"pitch -20", "i w400 h300 f0 v90 y0 p-20 r0 n\"a\"\n", 400, 300},
        {"roll 10", "i w400 h300 f0 v90 y0 p0 r10 n\"a\"\n", 400, 300},
        {"yaw 90 pitch 30", "i w400 h300 f0 v90 r0 p30 y90 n\"a\"\n", 400, 300},
        {"all three", "i w400 h300 f0 v90 r10 p30 y-60 n\"a\"\n", 400, 300},
        {"shift", "i w400 h300 f0 v90 d20 e-10 n\"a\"\n", 400, 300},
        {"shift d", "i w400 h300 f0 v90 d20 n\"a\"\n", 400, 300},
        {"shift e", "i w400 h300 f0 v90 e20 n\"a\"\n", 400, 300},
        {"shear", "i w400 h300 f0 v90 g0.05 t-0.03 n\"a\"\n", 400, 300},
        {"shift, cropped", "i w400 h300 f0 v90 d20 e-10 S50,330,20,260 n\"a\"\n", 400, 300},
        {"shear, cropped", "i w400 h300 f0 v90 g0.05 t-0.03 S50,330,20,260 n\"a\"\n", 400, 300},
        {"distortion", "i w400 h300 f0 v90 a0.01 b-0.05 c0.02 n\"a\"\n", 400, 300},
        {"fisheye 4:3", "i w400 h300 f3 v150 y10 n\"a\"\n", 400, 300},
        {"rectangular crop", "i w400 h300 f0 v90 S50,330,20,260 n\"a\"\n", 400, 300},
        {"two lenses", "i w400 h300 f0 v90 n\"a\"\ni w300 h400 f3 v120 y40 n\"b\"\n", 300, 400, 1},
        {"unlinked v", "i w400 h300 f0 v90 a0.01 n\"a\"\ni w400 h300 f=0 v60 a=0 y20 n\"b\"\n", 400, 300, 1},
    };

    std::vector<Pixel> pano;
    for (int y = 0; y < pano_height; y += 4)
        for (int x = 0; x < pano_width; x += 4)
            pano.push_back({x + 0.25, y + 0.75});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pto = "p f2 w" + std::to_string(pano_width) + " h" + std::to_string(pano_height) +
                                " v360 n\"TIFF\"\nm i0\n" + c.images;
        const auto expected = test::pano_trafo(pto, pano, c.image);
        ASSERT_EQ(expected.size(), pano.size());
        std::string report;
        const auto setup = parse(pto, [&](const std::string& text) { report = text; });
        ASSERT_TRUE(setup) << report;
        const auto computation = build_view(view_of(*setup, std::size_t(c.image)), Flavour::point_mapping);

        int compared = 0, disagreements = 0;
        for (std::size_t i = 0; i < pano.size(); ++i) {
            const Vec3 image = map_point(computation, {float(to_normalised(pano[i].x, pano_width)),
                                                       float(-to_normalised(pano[i].y, pano_height)), 0});
            const auto& e = expected[i];
            const double margin = 1;
            const bool inside = e.x > -0.5 && e.x < c.width - 0.5 && e.y > -0.5 && e.y < c.height - 0.5;
            const bool near_edge = e.x > -0.5 - margin && e.x < c.width - 0.5 + margin &&
                                   e.y > -0.5 - margin && e.y < c.height - 0.5 + margin && !(
                                       e.x > -0.5 + margin && e.x < c.width - 0.5 - margin &&
                                       e.y > -0.5 + margin && e.y < c.height - 0.5 - margin);
            const bool ours_inside = !has_nan(image) && std::abs(image[0]) <= 1 && std::abs(image[1]) <= 1;
            if (!near_edge && ours_inside != inside && disagreements++ < 3)
                ADD_FAILURE() << "validity differs at pano pixel " << pano[i].x << ", " << pano[i].y
                              << ": pano_trafo " << e.x << ", " << e.y;
            if (!inside || !ours_inside)
                continue;
            ++compared;
            const double x = to_pixel(image[0], c.width), y = to_pixel(-image[1], c.height);
            if ((std::abs(x - e.x) > 0.5 || std::abs(y - e.y) > 0.5) && disagreements++ < 3)
                ADD_FAILURE() << "pano pixel " << pano[i].x << ", " << pano[i].y << ": ours " << x << ", " << y
                              << ", pano_trafo " << e.x << ", " << e.y;
        }
        EXPECT_GT(compared, 100);
        EXPECT_EQ(disagreements, 0);
    }
}

} // namespace
} // namespace tavin::prj::util::pto
