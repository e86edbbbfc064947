#pragma once
// tavin::prj::qt::scenegraph::map_point: the reference of the projection
// chain on one point. A scene point (normalised −1..1, z = 0) goes through
// the view's plane, projection and pose, then the camera's pose, lens
// projection, radial distortion, shear and shift and plane, to a point of
// the camera's source texture (normalised); without a camera the result is
// the world direction seen there. The view programs do the same per
// fragment.
//
// A point outside a stage's domain becomes (NaN, NaN, NaN) and stays so;
// test the result with has_nan. Pure, any thread.

#include "tavin/prj/qt/scenegraph/linear.h"
#include "tavin/prj/qt/scenegraph/view_computation.h"

namespace tavin::prj::qt::scenegraph {

Vec3 map_point(const View_computation& view, const Vec3& point);

// The stages one by one, in chain order.
Vec3 forward_plane(const ::tavin::prj::model::image::Plane& plane, const Vec3& point);
Vec3 forward_projection(const Projection_computation& projection, const Vec3& point);
Vec3 forward_pose(const Pose_computation& pose, const Vec3& direction);
Vec3 backward_pose(const Pose_computation& pose, const Vec3& direction);
Vec3 backward_projection(const Projection_computation& projection, const Vec3& direction);
Vec3 radial_distortion(const Radial_distortion& radial, const Vec3& point);
Vec3 shear_shift(const Mat3& matrix, const Vec3& point);
Vec3 backward_plane(const ::tavin::prj::model::image::Plane& plane, const Vec3& point);

} // namespace tavin::prj::qt::scenegraph
