// The fixtures written by Hugin's tools (tests/data/pto/make_fixtures.sh)
// import with the values of their own lines, read here by a plain key
// scan apart from the grammar.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/command.h"
#include "support/file_bytes.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/util/pto/pto_import.h"

namespace tavin::prj::util::pto {
namespace {

using namespace model;

// Reads each fixture twice, once through parse and once through image_keys, and compares the views
// with the image lines one by one. The scan yields raw numbers in PTO's units, and the test
// applies the conversions itself: degrees to radians, pixels to fractions of the image, and some
// signs and axes changed. Views and lines are matched by position, so the import has to keep the
// order of the lines.
constexpr double pi = 3.141592653589793;

// Each image line's keys with links followed.
std::vector<std::map<std::string, double>> image_keys(const std::string& text)
{
    std::vector<std::map<std::string, double>> images;
    std::istringstream lines(text);
    // Letters, an optional equals sign for a link, then a number that may have a sign and an
    // exponent.
    const std::regex key(R"(([A-Za-z]+)(=?)(-?[0-9.e+-]+))");
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("i ", 0) != 0)
            continue;
        // Cuts off the file name, whose letters and digits would otherwise be read as keys.
        line = line.substr(0, line.find(" n\""));
        std::map<std::string, double> keys;
        for (std::sregex_iterator it(line.begin(), line.end(), key), end; it != end; ++it) {
            const std::string name = (*it)[1];
            const double value = std::stod((*it)[3]);
            // A link such as v=0 takes the value of v from image 0. That image has to come earlier
            // in the script, and its own links are already resolved; at() throws if it is not
            // there.
            keys[name] = (*it)[2] == "=" ? images.at(std::size_t(value)).at(name) : value;
        }
        images.push_back(keys);
    }
    return images;
}

TEST(PtoFixtures, ImportWithTheValuesOfTheirLines)
{
    const auto dir = std::filesystem::path(test::source_root()) / "tests/data/pto";
    int fixtures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".pto")
            continue;
        ++fixtures;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = test::read_file_bytes(entry.path());
        std::string report;
        const auto setup = parse(text, [&](const std::string& r) { report = r; });
        ASSERT_TRUE(setup) << report;
        const auto images = image_keys(text);
        const auto& views = setup->scenes.begin()->views;
        // Has to stop the test on a mismatch, as the loop below indexes images by the view's
        // position.
        ASSERT_EQ(views.size(), images.size());
        std::size_t i = 0;
        for (const auto& view : views) {
            const auto& k = images[i++];
            const Camera& camera = *view->camera;
            const double w = k.at("w"), h = k.at("h");
            const bool cropped = camera.image_plane != image::Plane{false, 0, 0, 1, 1};
            // Codes 2 and 3 both import as equidistant, so the two fisheye kinds cannot be told
            // apart by projection.
            const std::map<int, optic::Projection> codes{{0, optic::Projection::RECTILINEAR},
                                                         {2, optic::Projection::FISHEYE_EQUIDISTANT},
                                                         {3, optic::Projection::FISHEYE_EQUIDISTANT},
                                                         {4, optic::Projection::EQUIRECTANGULAR},
                                                         {10, optic::Projection::FISHEYE_STEREOGRAPHIC},
                                                         {21, optic::Projection::FISHEYE_EQUISOLID}};
            EXPECT_EQ(camera.intrinsic->projection, codes.at(int(k.at("f"))));
            const auto& euler = boost::get<spatial::rotation::Euler>(camera.extrinsic->orientation.rotation);
            // Yaw changes its sign, roll and pitch keep theirs: y30 gives -0.5236.
            EXPECT_EQ(euler, (spatial::rotation::Euler{spatial::rotation::Euler_order::YPR, -(k.at("y") * pi / 180),
                                                       k.at("r") * pi / 180, k.at("p") * pi / 180}));
            // Positions are scaled by 1 + TrZ, and Y and Z change places. TrX0.2 TrY-0.1 TrZ0.3
            // gives 0.2 / 1.3 = 0.154, 0.231 and -0.077.
            const double behind = 1 + k.at("TrZ");
            EXPECT_EQ(view->extrinsic->position,
                      (spatial::Position{false, k.at("TrX") / behind, k.at("TrZ") / behind, k.at("TrY") / behind}));
            // r's unit: half the smaller side of the whole image, in half heights of the part shown.
            const double shown_height = camera.image_plane.height * h;
            // A whole 400x300 image gives the unit 300 / 300 = 1 and a whole 300x400 one 300 / 400
            // = 0.75; showing 240 rows of the 400x300 image gives 300 / 240 = 1.25.
            EXPECT_TRUE(camera.intrinsic->distortion ==
                        optic::Distortion(optic::distortion::Panotools{k.at("a"), k.at("b"), k.at("c"),
                                                                       std::min(w, h) / shown_height}));
            // These compare directly with the line only when the whole image is shown. Offsets and
            // shears become fractions of width and height, and e changes its sign.
            if (!cropped) {
                EXPECT_DOUBLE_EQ(camera.intrinsic->fov.value, k.at("v") * pi / 180);
                EXPECT_EQ(camera.intrinsic->fov.ratio, h / w);
                EXPECT_EQ(camera.intrinsic->offset, (image::Offset{false, k.at("d") / w, -k.at("e") / h}));
                EXPECT_EQ(camera.intrinsic->shear, (image::Shear{false, k.at("g") / w, k.at("t") / h}));
            }
            // A Va of 0 counts like 1 here: with the other terms zero, no correction is expected.
            const bool plain = (k.at("Va") == 1 || k.at("Va") == 0) && k.at("Vb") == 0 && k.at("Vc") == 0 &&
                               k.at("Vd") == 0 && k.at("Vx") == 0 && k.at("Vy") == 0;
            if (plain) {
                EXPECT_FALSE(camera.photometric->vignetting_correction);
            } else {
                ASSERT_TRUE(camera.photometric->vignetting_correction);
                EXPECT_TRUE(*camera.photometric->vignetting_correction ==
                            photometric::Vignetting_correction(photometric::vignetting_correction::Radial{
                                k.at("Va"), k.at("Vb"), k.at("Vc"), k.at("Vd"),
                                {false, k.at("Vx") / w, -k.at("Vy") / h}}));
            }
        }
    }
    // Keeps the test from passing on an empty or wrong directory.
    EXPECT_GE(fixtures, 15);
}

} // namespace
} // namespace tavin::prj::util::pto
