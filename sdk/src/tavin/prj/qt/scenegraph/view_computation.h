#pragma once
// tavin::prj::qt::scenegraph::View_computation: one model view and the
// nodes it links, turned into the parameters of the projection chain in the
// form its stages use them. The scene item builds it to map a pointer
// position (point-mapping flavour); the renderers build it to generate and
// refresh their programs (shader flavour). Both come from the same code;
// the flavours differ only in where the search for the distortion's
// largest radius starts.
//
// A plain value: it keeps no link to the model (only the imagery of a mask
// map or flat field is shared), so a later model change needs a new build.
// Building reads the model without locking: the caller keeps the nodes
// still meanwhile.

#include <string>
#include <vector>

#include <boost/optional.hpp>
#include <boost/variant.hpp>

#include "tavin/prj/model/image.h"
#include "tavin/prj/model/imagery.h"
#include "tavin/prj/model/optic.h"
#include "tavin/prj/model/photometric.h"
#include "tavin/prj/model/spatial.h"
#include "tavin/prj/qt/scenegraph/linear.h"

namespace tavin::prj::model {
struct Camera;
struct Extrinsic;
struct Intrinsic;
class Photometric;
struct View;
} // namespace tavin::prj::model

namespace tavin::prj::qt::scenegraph {

enum class Flavour {
    point_mapping, // the scene item's: the largest-radius search starts at the largest float
    shader,        // the renderers': it starts at the corner of the normalised image, √8
};

// The parameters of every projection but none: the field of view as given,
// and what the projection's law derives from it. scale_hfov and scale_vfov
// are the image-plane radii (in the projection's own units) of directions
// hfov/2 and vfov/2 off the axis.
struct Projection_values {
    ::tavin::prj::model::optic::Field_of_view fov;
    float hfov = 0;
    float vfov = 0;
    float scale_hfov = 0;
    float scale_vfov = 0;
};

namespace projection {
struct None {};
struct Fisheye_equidistant : Projection_values {};
struct Equirectangular : Projection_values {};
struct Fisheye_equisolid : Projection_values {};
struct Rectilinear : Projection_values {};
struct Fisheye_stereographic : Projection_values {};
} // namespace projection

// Index order is what the stages dispatch on, not the model's enumeration.
using Projection_computation =
    boost::variant<projection::None, projection::Fisheye_equidistant, projection::Equirectangular,
                   projection::Fisheye_equisolid, projection::Rectilinear, projection::Fisheye_stereographic>;

// PanoTools' radial polynomial a·r⁴ + b·r³ + c·r² + d·r, r in units of
// `radius` half image heights, valid below r_max (in the same units) where
// it stops increasing.
struct Radial_distortion {
    double a = 0;
    double b = 0;
    double c = 0;
    float d = 1;
    float ratio = 0;
    float r_max = 0;
    float radius = 1;
};

// The pose as the model gives it (with its dynamic flags, for the shader
// generators) and evaluated: the translation, the rotation the backward
// pose applies (the forward pose applies its transpose) and the plane
// positions are parallax offsets against.
struct Pose_computation {
    ::tavin::prj::model::spatial::Position position;
    ::tavin::prj::model::spatial::Orientation orientation;
    Vec3 translation{};
    Mat3 rotation{};
    Vec4 plane{};
};

struct Lens_computation {
    Mat3 shear_shift{};
    boost::optional<Radial_distortion> radial;
    Projection_computation backward_projection;
};

using Vignetting_computation =
    boost::variant<::tavin::prj::model::photometric::vignetting_correction::Flat_field, ::tavin::prj::model::photometric::vignetting_correction::Radial>;
using Mask_computation = boost::variant<::tavin::prj::model::photometric::mask::Constant, ::tavin::prj::model::photometric::mask::Decay,
                                        ::tavin::prj::model::photometric::mask::Map, ::tavin::prj::model::photometric::mask::Radial>;

// The mask applies before the vignetting correction.
struct Photometric_computation {
    boost::optional<Vignetting_computation> vignetting;
    boost::optional<Mask_computation> mask;
};

using Imagery_computation = boost::variant<::tavin::prj::model::imagery::Extern, ::tavin::prj::model::imagery::Embedded>;

struct Camera_computation {
    boost::optional<Photometric_computation> photometric;
    Imagery_computation imagery;
    ::tavin::prj::model::image::Plane image_plane;
    Lens_computation lens;
    Pose_computation backward_pose;
};

struct View_computation {
    boost::optional<Camera_computation> camera;
    boost::optional<Pose_computation> forward_pose;
    boost::optional<Projection_computation> forward_projection;
    ::tavin::prj::model::image::Plane image_plane;
};

Projection_computation build_projection(const ::tavin::prj::model::optic::Field_of_view& fov, ::tavin::prj::model::optic::Projection projection);
// Absent without a distortion.
boost::optional<Radial_distortion> build_radial(const ::tavin::prj::model::Intrinsic& intrinsic, Flavour flavour);
Mat3 build_shear_shift(const ::tavin::prj::model::image::Shear& shear, const ::tavin::prj::model::image::Offset& offset);
Lens_computation build_lens(const ::tavin::prj::model::Intrinsic& intrinsic, Flavour flavour);
Pose_computation build_pose(const ::tavin::prj::model::Extrinsic& extrinsic);
Photometric_computation build_photometric(const ::tavin::prj::model::Photometric& photometric);
// Absent when the camera's intrinsic or extrinsic link is empty: such a
// camera gives its view no picture. An empty imagery link reads as an
// external source without a uri.
boost::optional<Camera_computation> build_camera(const ::tavin::prj::model::Camera& camera, Flavour flavour);
View_computation build_view(const ::tavin::prj::model::View& view, Flavour flavour);

} // namespace tavin::prj::qt::scenegraph
