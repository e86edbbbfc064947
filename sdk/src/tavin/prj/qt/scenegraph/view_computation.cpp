/*
 * Reads one model view and derives the numbers of its projection chain. build_view is the entry:
 * the camera side (photometric, lens, backward pose) comes from build_camera, while the view's own
 * pose and projection go through the same build_pose and build_projection. The flavour is handed
 * down unchanged until build_radial uses it. The functions share no state, and angles are in
 * radians, as the trigonometric calls need.
 */
#include "tavin/prj/qt/scenegraph/view_computation.h"

#include <cmath>
#include <limits>

#include "tavin/prj/model/camera.h"
#include "tavin/prj/model/extrinsic.h"
#include "tavin/prj/model/intrinsic.h"
#include "tavin/prj/model/photometric.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/scenegraph/projection_math.h"

namespace tavin::prj::qt::scenegraph {

namespace {

// Fills only what every projection law has in common; vfov and both scales stay 0 until the
// caller's case sets them.
template <typename Alternative>
Alternative values(const model::optic::Field_of_view& fov)
{
    Alternative result;
    result.fov = fov;
    result.hfov = float(fov.value);
    return result;
}

// Where the largest-radius search starts.
float r_max_bound(Flavour flavour)
{
    if (flavour == Flavour::point_mapping)
        return std::numeric_limits<float>::max();
    return float(std::sqrt(std::pow(2.0, 2) + std::pow(2.0, 2)));
}

// The overloads choose by type, not by index, so the model's variant may list its alternatives in
// another order than Mask_computation does.
struct Copy_mask {
    Mask_computation operator()(const model::photometric::mask::Constant& m) const { return m; }
    Mask_computation operator()(const model::photometric::mask::Radial& m) const { return m; }
    Mask_computation operator()(const model::photometric::mask::Decay& m) const { return m; }
    Mask_computation operator()(const model::photometric::mask::Map& m) const { return m; }
};

struct Copy_vignetting {
    Vignetting_computation operator()(const model::photometric::vignetting_correction::Radial& v) const { return v; }
    Vignetting_computation operator()(const model::photometric::vignetting_correction::Flat_field& v) const { return v; }
};

} // namespace

// Each law maps an angle off the axis to an image radius. Apart from the equirectangular case,
// which multiplies the angle itself, the height ratio k scales the radius at h/2, and the inverse
// law turns that back into vfov.
Projection_computation build_projection(const model::optic::Field_of_view& fov, model::optic::Projection projection)
{
    using model::optic::Projection;
    const float h = float(fov.value);
    const float k = float(fov.ratio);
    switch (projection) {
    case Projection::NONE: return projection::None{};
    case Projection::FISHEYE_EQUIDISTANT: {
        auto r = values<projection::Fisheye_equidistant>(fov);
        // The radius equals the angle here, so h = 3 and k = 0.5 give vfov 1.5, scale_hfov 1.5 and
        // scale_vfov 0.75.
        r.vfov = 2 * (k * (h * 0.5f));
        r.scale_hfov = h * 0.5f;
        r.scale_vfov = r.vfov * 0.5f;
        return r;
    }
    case Projection::EQUIRECTANGULAR: {
        auto r = values<projection::Equirectangular>(fov);
        r.vfov = float(fov.value * fov.ratio);
        r.scale_hfov = h * 0.5f;
        r.scale_vfov = r.vfov * 0.5f;
        return r;
    }
    case Projection::FISHEYE_EQUISOLID: {
        auto r = values<projection::Fisheye_equisolid>(fov);
        // The law is radius = 2·sin(angle/2). For h = 2π and k = 0.5 the horizontal radius is 2
        // and the vertical one 1, so vfov = 4·asin(0.5) ≈ 2.094 and scale_vfov is 1 again. The
        // arcsine needs k·sin(h/4) to be at most 1.
        r.vfov = 4 * std::asin(k * (2 * std::sin(h * 0.25f)) * 0.5f);
        r.scale_hfov = 2 * std::sin(h * 0.25f);
        r.scale_vfov = 2 * std::sin(r.vfov * 0.25f);
        return r;
    }
    case Projection::FISHEYE_STEREOGRAPHIC: {
        auto r = values<projection::Fisheye_stereographic>(fov);
        // The law is radius = 2·tan(angle/2): h = π and k = 0.5 give radii 2 and 1, and vfov =
        // 4·atan(0.5) ≈ 1.854.
        r.vfov = 4 * std::atan(k * (2 * std::tan(h * 0.25f)) * 0.5f);
        r.scale_hfov = 2 * std::tan(h * 0.25f);
        r.scale_vfov = 2 * std::tan(r.vfov * 0.25f);
        return r;
    }
    case Projection::RECTILINEAR:
    default: { // a number outside the enumeration reads as rectilinear
        auto r = values<projection::Rectilinear>(fov);
        // The law is radius = tan(angle): h = π/2 and k = 0.5 give radii 1 and 0.5, and vfov ≈
        // 0.927.
        r.vfov = 2 * std::atan(k * std::tan(h * 0.5f));
        r.scale_hfov = std::tan(h * 0.5f);
        r.scale_vfov = std::tan(r.vfov * 0.5f);
        return r;
    }
    }
}

boost::optional<Radial_distortion> build_radial(const model::Intrinsic& intrinsic, Flavour flavour)
{
    if (!intrinsic.distortion)
        return boost::none;
    const auto& panotools = boost::get<model::optic::distortion::Panotools>(*intrinsic.distortion);
    Radial_distortion radial;
    radial.a = panotools.a;
    radial.b = panotools.b;
    radial.c = panotools.c;
    // Makes the four coefficients add up to 1, so a point at r = 1 stays where it is.
    radial.d = float(1 - (panotools.a + panotools.b + panotools.c));
    radial.ratio = float(intrinsic.fov.ratio);
    radial.radius = float(panotools.radius);
    // The polynomial stops increasing at the smallest positive root of its
    // derivative 4a·r³ + 3b·r² + 2c·r + d.
    radial.r_max = r_max_bound(flavour);
    // Coefficients go in from the constant term upwards. With a = -0.1 and b = c = 0, d is 1.1 and
    // the derivative 1.1 - 0.4·r³ has its root near 1.40, which becomes r_max. Without a positive
    // root below the starting bound, that bound stays.
    const auto roots = solve_cubic(radial.d, float(2 * panotools.c), float(3 * panotools.b), float(4 * panotools.a));
    for (const float root : roots)
        if (root > 0 && root < radial.r_max)
            radial.r_max = root;
    return radial;
}

// Read as columns, this gives x' = x + shear.y·y + 2·offset.x and y' = shear.x·x + y + 2·offset.y.
// An offset of 0.1 therefore moves the point by 0.2, a tenth of the width of 2.
Mat3 build_shear_shift(const model::image::Shear& shear, const model::image::Offset& offset)
{
    // The offset is a fraction of the image, the point normalised to −1..1.
    return {1, float(shear.x), 0, float(shear.y), 1, 0, float(2 * offset.x), float(2 * offset.y), 1};
}

Lens_computation build_lens(const model::Intrinsic& intrinsic, Flavour flavour)
{
    return Lens_computation{build_shear_shift(intrinsic.shear, intrinsic.offset), build_radial(intrinsic, flavour),
                            build_projection(intrinsic.fov, intrinsic.projection)};
}

Pose_computation build_pose(const model::Extrinsic& extrinsic)
{
    Pose_computation pose;
    pose.position = extrinsic.position;
    pose.orientation = extrinsic.orientation;
    pose.translation = {float(extrinsic.position.x), float(extrinsic.position.y), float(extrinsic.position.z)};
    pose.rotation = rotation_matrix(extrinsic.orientation.rotation);
    pose.plane = pose_plane();
    return pose;
}

Photometric_computation build_photometric(const model::Photometric& photometric)
{
    Photometric_computation result;
    if (photometric.vignetting_correction)
        result.vignetting = boost::apply_visitor(Copy_vignetting{}, *photometric.vignetting_correction);
    if (photometric.mask)
        result.mask = boost::apply_visitor(Copy_mask{}, *photometric.mask);
    return result;
}

boost::optional<Camera_computation> build_camera(const model::Camera& camera, Flavour flavour)
{
    if (!camera.intrinsic || !camera.extrinsic)
        return boost::none;
    Camera_computation result;
    if (camera.photometric)
        result.photometric = build_photometric(*camera.photometric);
    if (camera.imagery)
        result.imagery = camera.imagery->content;
    result.image_plane = camera.image_plane;
    result.lens = build_lens(*camera.intrinsic, flavour);
    result.backward_pose = build_pose(*camera.extrinsic);
    return result;
}

// Each link is handled on its own: a view whose camera yields nothing still gets its forward pose
// and projection, so users must test each optional separately.
View_computation build_view(const model::View& view, Flavour flavour)
{
    View_computation result;
    if (view.camera)
        result.camera = build_camera(*view.camera, flavour);
    if (view.extrinsic)
        result.forward_pose = build_pose(*view.extrinsic);
    if (view.intrinsic)
        result.forward_projection = build_projection(view.intrinsic->fov, view.intrinsic->projection);
    result.image_plane = view.image_plane;
    return result;
}

} // namespace tavin::prj::qt::scenegraph
