// The rectangles a view is drawn in hold every pixel the point mapping
// finds valid, and are much smaller than the picture where that pays.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tavin/prj/model/setup.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/scenegraph/map_point.h"
#include "tavin/prj/qt/scenegraph/projection_math.h"
#include "tavin/prj/qt/scenegraph/view_coverage.h"
#include "tavin/prj/qt/scenegraph/view_program.h"
#include "tavin/prj/util/pto/pto_import.h"

namespace tavin::prj::qt::scenegraph {
namespace {

// Turns each case into a PTO script with one p-line and one i-line, parses it, builds the shader
// flavour of its view and generates the program, since view_coverage needs both the computation
// and the filled context. The rectangles it returns are then held against a scan of all pixels
// through map_point. Two checks pull in opposite directions: the summed area must stay under the
// case's share, and no valid pixel may lie outside. Cases with a negative share expect no
// rectangles at all.
struct Case {
    const char* name;
    const char* panorama; // the p-line's projection and field of view
    const char* image;    // one camera's i-line parameters (size and file added)
    // -1: no bound expected; else the largest share of the picture covered.
    double largest_share;
};

// The canvas has 259200 pixels, so a share of 0.16 allows 41472. A share of 1 still demands that
// the rectangles together take no more than the picture.
const Case cases[] = {
    {"level rectilinear", "f2 v360", "f0 v100 r0 p0 y0", 0.16},
    {"behind, across the seam", "f2 v360", "f0 v100 r0 p0 y180", 0.16},
    {"near the seam", "f2 v360", "f0 v60 r0 p0 y-160", 0.06},
    {"pitched and rolled", "f2 v360", "f0 v100 r15 p25 y-20", 0.22},
    {"tilted across the seam", "f2 v360", "f0 v90 r-30 p-45 y170", 0.3},
    {"steep and rolled", "f2 v360", "f0 v80 r40 p60 y-100", 0.5},
    {"top edge through the pole", "f2 v360", "f0 v100 r0 p48.19 y10", 1},
    {"over the pole", "f2 v360", "f0 v100 r0 p70 y40", 1},
    {"straight down", "f2 v360", "f0 v60 r30 p-90 y0", 1},
    {"shift and shear", "f2 v360", "f0 v100 r0 p0 y30 d40 e-30 g0.05 t-0.04", 0.24},
    {"distortion", "f2 v360", "f0 v100 r0 p0 y0 a0.05 b-0.1 c0.08", 0.22},
    {"crop", "f2 v360", "f0 v100 r0 p0 y0 S10,140,5,100", 0.14},
    {"circular fisheye", "f2 v360", "f2 v180 r0 p0 y90", 1},
    {"full-frame fisheye", "f2 v360", "f3 v150 r0 p10 y0", 1},
    {"stereographic", "f2 v360", "f10 v150 r0 p0 y0", 1},
    {"equisolid", "f2 v360", "f21 v150 r0 p0 y0", 1},
    {"equirectangular camera", "f2 v360", "f4 v80 r0 p0 y0", 0.3},
    {"partial panorama", "f2 v180", "f0 v60 r0 p10 y-60", 0.22},
    // Only equirectangular scenes are bounded; a translated camera is not.
    {"rectilinear panorama", "f0 v120", "f0 v100 r10 p-20 y30", -1},
    {"translation", "f2 v360", "f0 v100 r0 p0 y0 TrX0.2 TrY-0.1 TrZ0.3", -1},
};

TEST(ViewCoverage, HoldsEveryValidPixel)
{
    constexpr int width = 720, height = 360;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pto = std::string("p ") + c.panorama + " w" + std::to_string(width) + " h" + std::to_string(height) + "\ni w160 h120 " +
                                c.image + " n\"src.png\"\n";
        // FAIL() leaves just the lambda, so the ASSERT below is what ends the test after a parse
        // error.
        auto setup = util::pto::parse(pto, [](const std::string& report) { FAIL() << report; });
        ASSERT_TRUE(setup);
        const auto& scene = *setup->scenes.begin();
        ASSERT_EQ(scene.views.size(), 1u);
        const auto computation = build_view(**scene.views.begin(), Flavour::shader);
        Shader_context context;
        context = generate_view_program(computation, std::move(context));
        const auto rects = view_coverage(computation, context, {width, height});
        if (c.largest_share < 0) {
            EXPECT_FALSE(rects);
            continue;
        }
        ASSERT_TRUE(rects);
        // Overlapping rectangles count twice here, so overlap also uses up the allowed share.
        long area = 0;
        for (const auto& r : *rects)
            area += long(r.width()) * r.height();
        EXPECT_LE(area, c.largest_share * width * height);
        int valid = 0, outside = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Pixel centres go to -1..1: column 0 gives -0.9986 and column 719 gives 0.9986.
                // Rows are not flipped, so row 0 lies at y -0.9972.
                const Vec3 p = map_point(computation, {float((x + 0.5) / width * 2 - 1), float((y + 0.5) / height * 2 - 1), 0});
                // The NaN test has to be separate, because comparisons with NaN are false and such
                // a point would otherwise pass as valid.
                if (has_nan(p) || std::abs(p[0]) > 1 || std::abs(p[1]) > 1)
                    continue;
                ++valid;
                const bool inside =
                    std::any_of(rects->begin(), rects->end(), [&](const QRect& r) { return r.contains(x, y); });
                // All misses are counted but three at most are reported; the increment runs just
                // for pixels outside.
                if (!inside && ++outside <= 3)
                    ADD_FAILURE() << "valid pixel (" << x << ", " << y << ") outside the rectangles";
            }
        // Without a valid pixel the containment check would pass having tested nothing.
        EXPECT_GT(valid, 0);
        std::printf("%s: %zu rectangles, %.3f of the picture, %d valid pixels\n", c.name, rects->size(),
                    double(area) / (width * height), valid);
    }
}

} // namespace
} // namespace tavin::prj::qt::scenegraph
