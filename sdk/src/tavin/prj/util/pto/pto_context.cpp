/*
 * Builds the model's cameras from the parameters of a PanoTools project, handed in one at a time.
 * The add_p functions fill the panorama's own size, projection and field of view. For an image,
 * inc_camera appends a camera, the add_i functions write raw values, links and crop into that last
 * camera, and end_camera resolves the links and derives lens, pose, vignetting and selection.
 * Images must be ended in order, since a link takes the finished results of an earlier one. Input
 * that cannot be used throws pto_error.
 */
#include "tavin/prj/util/pto/pto_context.h"

#include <algorithm>
#include <cmath>

namespace tavin::prj::util::pto {
namespace {

using model::optic::Projection;

constexpr double pi = 3.141592653589793;

double radians(double degrees) { return degrees * pi / 180; }

// The enum's number is the position in param_names and in a camera's values, links and resolved
// arrays, so all of them share one order.
std::size_t index(param key) { return static_cast<std::size_t>(key); }

// Used for error messages; the names must stand in the order of the enum, or an error would name
// the wrong parameter.
const char* const param_names[param_count] = {"f",  "v", "y", "p", "r", "TrX", "TrY", "TrZ", "a",  "b", "c",
                                              "d",  "e", "g", "t", "Va", "Vb", "Vc", "Vd", "Vx", "Vy"};

// Keeps NaN out of the stored image parameters, where end_camera uses it to mark one that was not
// given.
void check_finite(double value, const char* key)
{
    if (!std::isfinite(value))
        throw pto_error(std::string("number not finite: ") + key + std::to_string(value));
}

// Image parameters go to the camera appended last; before the first inc_camera there is none,
// which throws.
pto_camera& current(pto_context& context)
{
    if (context.cameras.empty())
        throw pto_error("image value outside an image line");
    return context.cameras.back();
}

// The parameters that make up each node kind.
constexpr param lens_params[] = {param::f, param::v, param::a, param::b, param::c,
                                 param::d, param::e, param::g, param::t};
// Position belongs to the same node as the angles: an image that links y, p and r but gives its
// own TrX gets a pose of its own, built from the resolved values.
constexpr param pose_params[] = {param::y, param::p, param::r, param::TrX, param::TrY, param::TrZ};
constexpr param vignetting_params[] = {param::Va, param::Vb, param::Vc, param::Vd, param::Vx, param::Vy};

// The image every parameter of a node kind links to, if they all link to
// the same one.
template <std::size_t N>
int common_link(const pto_camera& camera, const param (&params)[N])
{
    // A parameter without a link holds -1, so a kind with no links at all also returns -1. Links
    // to 0, 0 and 1 differ and give -1 as well; only an unbroken agreement returns an image's
    // index.
    const int first = camera.links[index(params[0])];
    for (param key : params)
        if (camera.links[index(key)] != first)
            return -1;
    return first;
}

} // namespace

// Panorama and image lines number their projections differently: 4 is stereographic here but
// equirectangular in an image line, so the two tables cannot be merged.
boost::optional<Projection> p_line_projection(int code)
{
    switch (code) {
    case 0: return Projection::RECTILINEAR;
    case 2: return Projection::EQUIRECTANGULAR;
    case 3: return Projection::FISHEYE_EQUIDISTANT;
    case 4: return Projection::FISHEYE_STEREOGRAPHIC;
    case 15: return Projection::FISHEYE_EQUISOLID;
    default: return boost::none;
    }
}

// Codes 2 and 3 give the same projection. They differ only in the crop, which end_camera narrows
// to a square for code 2, so the raw code must be kept.
boost::optional<Projection> i_line_projection(int code)
{
    switch (code) {
    case 0: return Projection::RECTILINEAR;
    case 2: return Projection::FISHEYE_EQUIDISTANT;
    case 3: return Projection::FISHEYE_EQUIDISTANT;
    case 4: return Projection::EQUIRECTANGULAR;
    case 10: return Projection::FISHEYE_STEREOGRAPHIC;
    case 21: return Projection::FISHEYE_EQUISOLID;
    default: return boost::none;
    }
}

void add_p_size(pto_context& context, double width, double height)
{
    // Must come before the comparison below: NaN <= 0 is false, so NaN would pass as a size.
    check_finite(width, "w");
    check_finite(height, "h");
    if (width <= 0 || height <= 0)
        throw pto_error("panorama size not positive: w" + std::to_string(width) + " h" + std::to_string(height));
    context.width = width;
    context.height = height;
    // Height over width, so 3000 by 1500 gives 0.5. The width is known to be positive by now.
    context.intrinsic.fov.ratio = height / width;
}

void add_p_projection(pto_context& context, int code)
{
    const auto projection = p_line_projection(code);
    if (!projection)
        throw pto_error("panorama projection not supported: f" + std::to_string(code));
    context.intrinsic.projection = *projection;
}

// Comes in degrees and is stored in radians: 360 becomes 2π.
void add_p_hfov(pto_context& context, double degrees)
{
    check_finite(degrees, "v");
    context.intrinsic.fov.value = radians(degrees);
}

// Begins an image: add_i calls write to this camera until the next inc_camera.
void inc_camera(pto_context& context, std::size_t offset)
{
    context.cameras.emplace_back();
    context.cameras.back().offset = offset;
    context.line_offset = offset;
}

void add_i_size_val(pto_context& context, double width, double height)
{
    if (width <= 0 || height <= 0)
        throw pto_error("image size not positive: w" + std::to_string(int(width)) + " h" + std::to_string(int(height)));
    auto& camera = current(context);
    camera.width = width;
    camera.height = height;
}

void add_i_param_val(pto_context& context, param key, double value)
{
    // Has to precede the conversion of the value to int, which is undefined for numbers that are
    // not finite.
    check_finite(value, param_names[index(key)]);
    // Codes are cut to whole numbers, as in end_camera. Refusing unknown ones here is what lets
    // end_camera take the projection without testing it.
    if (key == param::f && !i_line_projection(int(value)))
        throw pto_error("image projection not supported: f" + std::to_string(int(value)));
    auto& camera = current(context);
    camera.values[index(key)] = value;
    // A value given after a link replaces it; end_camera looks at the link first, so a link left
    // standing would win.
    camera.links[index(key)] = -1;
}

void add_i_param_lnk(pto_context& context, param key, int image)
{
    auto& camera = current(context);
    const int self = int(context.cameras.size()) - 1;
    // Only the image itself or an earlier one may be named: the third image accepts 0, 1 and 2.
    // This rules out cycles and lets end_camera resolve the links in one pass.
    if (image < 0 || image > self)
        throw pto_error(std::string("link to a missing image: ") + param_names[index(key)] + "=" +
                        std::to_string(image));
    camera.values[index(key)] = boost::none;
    // A link of a line to itself changes nothing.
    camera.links[index(key)] = image == self ? -1 : image;
}

void add_i_selection_val(pto_context& context, int left, int right, int top, int bottom)
{
    if (right <= left || bottom <= top)
        throw pto_error("empty crop: S" + std::to_string(left) + "," + std::to_string(right) + "," +
                        std::to_string(top) + "," + std::to_string(bottom));
    // Kept in the order left, right, top, bottom, which end_camera unpacks by position. The check
    // above ensures that its width and height are positive.
    current(context).crop = std::array<int, 4>{left, right, top, bottom};
}

void add_i_img_val(pto_context& context, const std::string& name) { current(context).name = name; }

// Call it once the image's parameters are all in, and after the images it links to have been
// ended.
void end_camera(pto_context& context)
{
    auto& camera = current(context);
    // A linked parameter takes the other image's resolved entry, not its raw one, so a chain from
    // image 2 over 1 to 0 needs a single step. If that image was not given the parameter either,
    // NaN is passed on and it counts as not given here too.
    for (std::size_t i = 0; i < param_count; ++i) {
        const int link = camera.links[i];
        if (link >= 0)
            camera.resolved[i] = context.cameras[std::size_t(link)].resolved[i];
        else if (camera.values[i])
            camera.resolved[i] = *camera.values[i];
        else
            camera.resolved[i] = std::nan(""); // not given
    }
    const auto& v = camera.resolved;
    auto given = [&](param key) { return !std::isnan(v[index(key)]); };
    auto value = [&](param key, double fallback) { return given(key) ? v[index(key)] : fallback; };

    // When the whole lens is linked, the other image's intrinsic is taken over as it is; otherwise
    // it is built from single resolved values, some of which may still come from links.
    if (const int n = common_link(camera, lens_params); n >= 0) {
        camera.intrinsic = context.cameras[std::size_t(n)].intrinsic;
    } else {
        auto& lens = *camera.intrinsic;
        lens.projection = given(param::f) ? *i_line_projection(int(v[index(param::f)])) : Projection::NONE;
        lens.fov.value = radians(value(param::v, 0));
        // One coefficient is enough to give the lens a distortion, with the missing ones as 0;
        // without any, none is set.
        if (given(param::a) || given(param::b) || given(param::c))
            lens.distortion = model::optic::distortion::Panotools{value(param::a, 0), value(param::b, 0),
                                                                  value(param::c, 0)};
        lens.offset.x = value(param::d, 0);
        // The vertical offset changes sign: e10 is stored as -10.
        lens.offset.y = -value(param::e, 0);
        lens.shear.x = value(param::g, 0);
        lens.shear.y = value(param::t, 0);
    }

    if (const int n = common_link(camera, pose_params); n >= 0) {
        camera.extrinsic = context.cameras[std::size_t(n)].extrinsic;
    } else {
        auto& pose = *camera.extrinsic;
        // PanoTools turns yaw the other way round, and applies the three in
        // the model's YPR order (measured with pano_trafo).
        pose.orientation = {model::spatial::rotation::Euler{model::spatial::rotation::Euler_order::YPR,
                                                            -radians(value(param::y, 0)), radians(value(param::r, 0)),
                                                            radians(value(param::p, 0))},
                            false};
        // The last two coordinates change places: TrZ goes second and TrY third.
        pose.position = {false, value(param::TrX, 0), value(param::TrZ, 0), value(param::TrY, 0)};
    }

    if (const int n = common_link(camera, vignetting_params); n >= 0) {
        camera.photometric = context.cameras[std::size_t(n)].photometric;
    } else {
        const double va = value(param::Va, 1), vb = value(param::Vb, 0), vc = value(param::Vc, 0),
                     vd = value(param::Vd, 0), vx = value(param::Vx, 0), vy = value(param::Vy, 0);
        // With Va at 0 or 1 and the rest at 0, no correction is set. The test is exact: Va 1 with
        // Vb -0.3, or even a tiny Vb, gives a Radial.
        if (!((va == 0 || va == 1) && vb == 0 && vc == 0 && vd == 0 && vx == 0 && vy == 0))
            camera.photometric->vignetting_correction =
                model::photometric::vignetting_correction::Radial{va, vb, vc, vd, {false, vx, vy}};
    }

    if (camera.crop) {
        const auto [left, right, top, bottom] = *camera.crop;
        // Converting before the subtraction keeps corners far apart from overflowing int.
        const double w = double(right) - left, h = double(bottom) - top;
        // Circular fisheyes use the circle of the crop: its square.
        if (given(param::f) && int(v[index(param::f)]) == 2) {
            // The square keeps the crop's centre and takes its shorter side. A crop of
            // 100,1100,0,800 is 1000 by 800, so m is 800, the left edge 600 - 400 = 200 and the
            // top 400 - 400 = 0.
            const double m = std::min(w, h);
            camera.selection = model::image::Plane{false, (left + double(right)) / 2 - m / 2,
                                                   (top + double(bottom)) / 2 - m / 2, m, m};
        } else {
            // Other projections, image code 3 among them, keep the full rectangle: the same crop
            // becomes 100, 0 with size 1000 by 800.
            camera.selection = model::image::Plane{false, double(left), double(top), w, h};
        }
    }
}

} // namespace tavin::prj::util::pto
