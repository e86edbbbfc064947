// map_point against PanoTools: Hugin's pano_trafo maps the pixels of an
// equirectangular panorama into an image of each lens kind, and the view
// computation of the same setup must find the same image points.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/pano_trafo.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/scenegraph/map_point.h"
#include "tavin/prj/qt/scenegraph/projection_math.h"

namespace tavin::prj::qt::scenegraph {
namespace {

using model::optic::Projection;

constexpr double pi = 3.141592653589793;
constexpr int pano_width = 360, pano_height = 180;

using Pixel = test::Pano_pixel;

// Hugin puts pixel centres on integers: the middle of a w-pixel row is
// (w - 1) / 2, and the picture spans half a pixel more on either side.
double to_normalised(double pixel, int size) { return (pixel - (size - 1) / 2.0) / (size / 2.0); }
double to_pixel(double normalised, int size) { return normalised * (size / 2.0) + (size - 1) / 2.0; }


TEST(PanoTools, MapPointAgreesWithPanoTrafo)
{
    struct Lens {
        int format; // PanoTools' image format number
        Projection projection;
        double hfov_degrees;
    } lenses[] = {
        {0, Projection::RECTILINEAR, 90},          {2, Projection::FISHEYE_EQUIDISTANT, 180},
        {3, Projection::FISHEYE_EQUIDISTANT, 150}, {4, Projection::EQUIRECTANGULAR, 200},
        {10, Projection::FISHEYE_STEREOGRAPHIC, 170}, {21, Projection::FISHEYE_EQUISOLID, 190},
    };
    struct Size {
        int width, height;
    } sizes[] = {{400, 400}, {400, 300}};

    std::vector<Pixel> pano;
    for (int y = 0; y < pano_height; y += 5)
        for (int x = 0; x < pano_width; x += 5)
            pano.push_back({x + 0.25, y + 0.75});
    pano.push_back({(pano_width - 1) / 2.0, (pano_height - 1) / 2.0}); // the image centre

    // The panorama is the view: equirectangular, 360° by 180°, no pose.
    auto view_lens = std::make_shared<model::Intrinsic>();
    view_lens->projection = Projection::EQUIRECTANGULAR;
    view_lens->fov = {false, 2 * pi, double(pano_height) / pano_width};

    for (const auto& lens : lenses)
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << "f" << lens.format << " " << size.width << "x" << size.height);
            std::ostringstream pto;
            pto << "p f2 w" << pano_width << " h" << pano_height << " v360 n\"TIFF\"\n"
                << "m i0\n"
                << "i w" << size.width << " h" << size.height << " f" << lens.format << " v" << lens.hfov_degrees
                << " r0 p0 y0 a0 b0 c0 d0 e0 n\"image.jpg\"\n";
            const auto expected = test::pano_trafo(pto.str(), pano);
            ASSERT_EQ(expected.size(), pano.size());

            model::View view;
            view.intrinsic = view_lens;
            view.camera->intrinsic->projection = lens.projection;
            view.camera->intrinsic->fov = {false, lens.hfov_degrees * pi / 180, double(size.height) / size.width};
            const auto computation = build_view(view, Flavour::point_mapping);

            int compared = 0;
            for (std::size_t i = 0; i < pano.size(); ++i) {
                const Vec3 image = map_point(computation, {float(to_normalised(pano[i].x, pano_width)),
                                                           float(-to_normalised(pano[i].y, pano_height)), 0});
                const auto& e = expected[i];
                const bool inside = e.x > -0.5 && e.x < size.width - 0.5 && e.y > -0.5 && e.y < size.height - 0.5;
                if (has_nan(image) || !inside)
                    continue;
                ++compared;
                SCOPED_TRACE(testing::Message() << "pano pixel " << pano[i].x << ", " << pano[i].y);
                EXPECT_NEAR(to_pixel(image[0], size.width), e.x, 0.25);
                EXPECT_NEAR(to_pixel(-image[1], size.height), e.y, 0.25);
            }
            EXPECT_GT(compared, 100);
            // The centre of the panorama is the centre of the image.
            const Vec3 centre = map_point(computation, {0, 0, 0});
            ASSERT_FALSE(has_nan(centre));
            EXPECT_NEAR(to_pixel(centre[0], size.width), expected.back().x, 0.25);
            EXPECT_NEAR(to_pixel(-centre[1], size.height), expected.back().y, 0.25);
        }
}

} // namespace
} // namespace tavin::prj::qt::scenegraph
