// Import plus map_point against PanoTools: for each script, Hugin's
// pano_trafo maps panorama pixels into image 0, and the imported setup's
// first view must find the same image points.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include "support/command.h"
#include "support/file_bytes.h"
#include "support/pano_trafo.h"
#include "support/temp_dir.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/scenegraph/map_point.h"
#include "tavin/prj/qt/scenegraph/projection_math.h"
#include "tavin/prj/qt/scenegraph/view_computation.h"
#include "tavin/prj/util/pto/pto_import.h"

namespace tavin::prj::util::pto {
namespace {

using namespace tavin::prj::qt::scenegraph;

// Checks the import by where it samples, with two independent references. One is pano_trafo, which
// gives image coordinates for a grid of panorama points; the other is nona, which renders an image
// whose colours encode positions. Both tests parse the same script that the tool reads, build the
// point-mapping flavour of a view, and convert between Hugin's pixels and normalised coordinates
// with to_normalised and to_pixel, changing the sign of y on the way in and out. The canvas is 360
// by 180 for a full turn, so one pixel is one degree.
constexpr int pano_width = 360, pano_height = 180;

using Pixel = test::Pano_pixel;

// Hugin puts pixel centres on integers.
double to_normalised(double pixel, int size) { return (pixel - (size - 1) / 2.0) / (size / 2.0); }
// The inverse of to_normalised. For a size of 400, -1 gives -0.5, 0 gives 199.5 and 1 gives 399.5,
// the outer edges of the first and last pixel.
double to_pixel(double normalised, int size) { return normalised * (size / 2.0) + (size - 1) / 2.0; }


// The part of image `index` that is shown, in pixel-centre coordinates: its
// crop (S left,right,top,bottom) or the whole image.
struct Shown {
    double left, right, top, bottom;
};

Shown shown_part(const std::string& images, int index, int width, int height)
{
    std::istringstream lines(images);
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
        if (i != index)
            continue;
        int l = 0, r = 0, t = 0, b = 0;
        // The leading space makes sure that S starts a key.
        const auto at = line.find(" S");
        if (at != std::string::npos && std::sscanf(line.c_str() + at + 2, "%d,%d,%d,%d", &l, &r, &t, &b) == 4)
            return {l - 0.5, r - 0.5, t - 0.5, b - 0.5};
    }
    return {-0.5, width - 0.5, -0.5, height - 0.5};
}

// The reference points into the setup, which has to outlive it.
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
        // Cases with two image lines set this to 1, to test that the second image's own size, lens
        // and links are used.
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
        // PanoTools' radius unit is half the smaller side of the whole image.
        {"distortion, cropped", "i w400 h300 f0 v90 a0.01 b-0.05 c0.02 S50,330,20,260 n\"a\"\n", 400, 300},
        {"distortion, small crop", "i w400 h300 f0 v90 b-0.1 S100,300,20,120 n\"a\"\n", 400, 300},
        {"distortion, shifted and cropped", "i w400 h300 f0 v90 a0.01 b-0.05 c0.02 d20 e-10 S50,330,20,260 n\"a\"\n",
         400, 300},
        {"distortion, portrait", "i w300 h400 f0 v70 a0.01 b-0.05 c0.02 n\"a\"\n", 300, 400},
        {"distortion, portrait cropped", "i w300 h400 f0 v70 a0.01 b-0.05 c0.02 S20,260,50,330 n\"a\"\n", 300, 400},
        {"fisheye distortion, circular crop", "i w400 h300 f2 v180 a0.02 b-0.04 S60,340,10,290 n\"a\"\n", 400, 300},
        {"fisheye 4:3", "i w400 h300 f3 v150 y10 n\"a\"\n", 400, 300},
        {"rectangular crop", "i w400 h300 f0 v90 S50,330,20,260 n\"a\"\n", 400, 300},
        // A translated camera looks at the plane one unit in front.
        {"translation", "i w400 h300 f0 v90 TrX0.2 TrY-0.1 TrZ0.3 n\"a\"\n", 400, 300},
        {"translation, turned", "i w400 h300 f0 v90 r10 p20 y30 TrX-0.3 TrY0.2 TrZ-0.4 n\"a\"\n", 400, 300},
        {"two lenses", "i w400 h300 f0 v90 n\"a\"\ni w300 h400 f3 v120 y40 n\"b\"\n", 300, 400, 1},
        {"unlinked v", "i w400 h300 f0 v90 a0.01 n\"a\"\ni w400 h300 f=0 v60 a=0 y20 n\"b\"\n", 400, 300, 1},
    };

    // A grid of 90 by 45 points. The fractions 0.25 and 0.75 keep them off the pixel centres and
    // off the panorama's middle lines at 179.5 and 89.5, where a wrong sign could go unnoticed.
    std::vector<Pixel> pano;
    for (int y = 0; y < pano_height; y += 4)
        for (int x = 0; x < pano_width; x += 4)
            pano.push_back({x + 0.25, y + 0.75});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The panorama line is the same for all cases, so what differs between them is the image
        // lines.
        const std::string pto = "p f2 w" + std::to_string(pano_width) + " h" + std::to_string(pano_height) +
                                " v360 n\"TIFF\"\nm i0\n" + c.images;
        const auto expected = test::pano_trafo(pto, pano, c.image);
        // Expected points are looked up by the index of their panorama point, so a missing one
        // would shift all that follow.
        ASSERT_EQ(expected.size(), pano.size());
        std::string report;
        const auto setup = parse(pto, [&](const std::string& text) { report = text; });
        ASSERT_TRUE(setup) << report;
        const auto computation = build_view(view_of(*setup, std::size_t(c.image)), Flavour::point_mapping);

        int compared = 0, disagreements = 0;
        for (std::size_t i = 0; i < pano.size(); ++i) {
            // Panorama rows count downwards while normalised y points up, hence the minus.
            const Vec3 image = map_point(computation, {float(to_normalised(pano[i].x, pano_width)),
                                                       float(-to_normalised(pano[i].y, pano_height)), 0});
            const auto& e = expected[i];
            const double margin = 1;
            // Only the crop is shown (as nona shows it).
            const Shown part = shown_part(c.images, c.image, c.width, c.height);
            const bool inside = e.x > part.left && e.x < part.right && e.y > part.top && e.y < part.bottom;
            // A band of one pixel on either side of the shown edge: within the outer rectangle but
            // not within the inner one. With a left edge of 49.5 it runs from 48.5 to 50.5.
            // Rounding can put a point there on either side, so validity is not compared in it.
            const bool near_edge = e.x > part.left - margin && e.x < part.right + margin &&
                                   e.y > part.top - margin && e.y < part.bottom + margin && !(
                                       e.x > part.left + margin && e.x < part.right - margin &&
                                       e.y > part.top + margin && e.y < part.bottom - margin);
            // For a cropped image the range test alone is not enough, since it spans the whole
            // image; points beyond the crop have to come back as NaN.
            const bool ours_inside = !has_nan(image) && std::abs(image[0]) <= 1 && std::abs(image[1]) <= 1;
            // The counter is reached only on a mismatch, so all of them are counted while three at
            // most are printed. The position check below shares the same counter.
            if (!near_edge && ours_inside != inside && disagreements++ < 3)
                ADD_FAILURE() << "validity differs at pano pixel " << pano[i].x << ", " << pano[i].y
                              << ": pano_trafo " << e.x << ", " << e.y;
            // Positions are compared wherever both sides find the point inside, which includes the
            // edge band.
            if (!inside || !ours_inside)
                continue;
            ++compared;
            // Converted with the size of the whole image even when there is a crop, because
            // pano_trafo answers in whole-image pixels.
            const double x = to_pixel(image[0], c.width), y = to_pixel(-image[1], c.height);
            if ((std::abs(x - e.x) > 0.5 || std::abs(y - e.y) > 0.5) && disagreements++ < 3)
                ADD_FAILURE() << "pano pixel " << pano[i].x << ", " << pano[i].y << ": ours " << x << ", " << y
                              << ", pano_trafo " << e.x << ", " << e.y;
        }
        // Makes sure that agreement was tested on real points and not just on points both sides
        // reject.
        EXPECT_GT(compared, 60);
        EXPECT_EQ(disagreements, 0);
    }
}

// Whether a pixel within 2 px of (x, y) is covered at all.
bool covered_near(const QImage& rendered, int x, int y)
{
    // The window is clamped to the picture, so pixels at the border look at fewer neighbours.
    for (int j = std::max(0, y - 2); j <= std::min(rendered.height() - 1, y + 2); ++j) {
        // Rows are read as 16-bit values, four to a pixel with alpha last. This holds for the
        // RGBA64 format that the caller converts to.
        const auto* row = reinterpret_cast<const quint16*>(rendered.constScanLine(j));
        for (int i = std::max(0, x - 2); i <= std::min(rendered.width() - 1, x + 2); ++i)
            if (row[4 * i + 3] != 0)
                return true;
    }
    return false;
}

// Hugin's own remapping: nona renders a source whose 16-bit pixels hold
// their own coordinates (linear ramps, which its interpolation keeps), so
// each rendered pixel tells where nona sampled; the import must sample
// within a pixel of it. Crops with distortion, where the polynomial's
// radius unit is the whole image's.
TEST(PtoGeometry, ImportAgreesWithNonasRemap)
{
    // The longest side has 400 pixels, so the largest value is 399 * 150 = 59850, within 16 bits.
    // A side of more than 437 pixels would overflow.
    constexpr int code = 150; // source value per pixel
    struct {
        const char* name;
        int width, height;
        const char* lens;
    } cases[] = {
        {"cropped, shifted", 400, 300, "f0 v90 a0.01 b-0.05 c0.02 d20 e-10 S50,330,20,260"},
        {"portrait, cropped", 300, 400, "f0 v70 a0.01 b-0.05 c0.02 S20,260,50,330"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Temp_dir dir;
        std::string ppm = "P6 " + std::to_string(c.width) + " " + std::to_string(c.height) + " 65535\n";
        // Red holds the column, green the row and blue a constant. With a maximum of 65535 a PPM
        // sample takes two bytes, high byte first: column 2 is 300 and is written as 1, 44.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (const int v : {x * code, y * code, 30000})
                    ppm += {char(v >> 8), char(v & 0xff)};
        test::write_file_bytes(dir / "src.ppm", ppm);
        // The same text goes to nona as a file and to parse below, so both work from identical
        // parameters.
        const std::string pto = "p f2 w" + std::to_string(pano_width) + " h" + std::to_string(pano_height) +
                                " v360 n\"PNG\"\nm i0\ni w" + std::to_string(c.width) + " h" +
                                std::to_string(c.height) + " " + c.lens + " n\"src.ppm\"\n";
        test::write_file_bytes(dir / "remap.pto", pto);
        int status = 0;
        // Runs in the temporary directory, where the script's relative image name resolves. The
        // time limit turns a hanging nona into a failed status.
        const auto output = test::run_command(
            "cd '" + dir.path().string() + "' && timeout 60 nona -m PNG -o out remap.pto src.ppm 2>&1", status);
        ASSERT_EQ(status, 0) << output;
        // The conversion fixes the layout as four 16-bit channels, whatever format the PNG was
        // loaded in.
        const QImage rendered = QImage(QString::fromStdString((dir / "out.png").string()))
                                    .convertToFormat(QImage::Format_RGBA64);
        // Has to hold before the loops, which address rows and columns by the panorama's size.
        ASSERT_EQ(rendered.width(), pano_width);
        ASSERT_EQ(rendered.height(), pano_height);

        std::string report;
        const auto setup = parse(pto, [&](const std::string& text) { report = text; });
        ASSERT_TRUE(setup) << report;
        const auto computation = build_view(view_of(*setup, 0), Flavour::point_mapping);
        int compared = 0, disagreements = 0;
        for (int j = 0; j < pano_height; ++j) {
            const auto* row = reinterpret_cast<const quint16*>(rendered.constScanLine(j));
            for (int i = 0; i < pano_width; ++i) {
                const quint16* pixel = row + 4 * i;
                // Transparent here and for two pixels around, so clearly outside what nona drew.
                // Transparent pixels closer to the picture fall through to the opacity test and
                // are skipped, as rounding may decide them either way.
                if (pixel[3] == 0 && !covered_near(rendered, i, j)) {
                    // Beyond the crop for nona: beyond the picture for us.
                    const Vec3 image = map_point(computation, {float(to_normalised(i, pano_width)),
                                                               float(-to_normalised(j, pano_height)), 0});
                    // NaN is demanded, not merely a point beyond -1..1: a position in the
                    // cropped-off part lies within that range and would still be sampled.
                    if (!has_nan(image) && disagreements++ < 3)
                        ADD_FAILURE() << "pano pixel " << i << ", " << j << " is outside nona's crop, ours samples "
                                      << to_pixel(image[0], c.width) << ", " << to_pixel(-image[1], c.height);
                    continue;
                }
                if (pixel[3] != 0xffff) // blended at the crop's edge
                    continue;
                // Undoes the coding: a red value of 30000 means column 200, and interpolated
                // values give fractions of a pixel.
                const double nona_x = pixel[0] / double(code), nona_y = pixel[1] / double(code);
                const Vec3 image = map_point(computation, {float(to_normalised(i, pano_width)),
                                                           float(-to_normalised(j, pano_height)), 0});
                if (has_nan(image)) {
                    // Within a pixel of the crop's edge either may be outside.
                    const Shown part = shown_part(c.lens, 0, c.width, c.height);
                    // The lens text serves as the one image line for shown_part, which finds the
                    // crop in it.
                    const bool deep = nona_x > part.left + 1 && nona_x < part.right - 1 && nona_y > part.top + 1 &&
                                      nona_y < part.bottom - 1;
                    if (deep && disagreements++ < 3)
                        ADD_FAILURE() << "pano pixel " << i << ", " << j << " is invalid, nona sampled " << nona_x
                                      << ", " << nona_y;
                    continue;
                }
                ++compared;
                const double x = to_pixel(image[0], c.width), y = to_pixel(-image[1], c.height);
                // The tolerance is a whole pixel, twice that of the pano_trafo test, because
                // nona's positions come from interpolated and rounded colours.
                if ((std::abs(x - nona_x) > 1 || std::abs(y - nona_y) > 1) && disagreements++ < 3)
                    ADD_FAILURE() << "pano pixel " << i << ", " << j << ": ours " << x << ", " << y << ", nona "
                                  << nona_x << ", " << nona_y;
            }
        }
        // Guards against a render that is mostly empty or blended, which would skip nearly all
        // comparisons.
        EXPECT_GT(compared, 1000);
        EXPECT_EQ(disagreements, 0);
    }
}

} // namespace
} // namespace tavin::prj::util::pto
