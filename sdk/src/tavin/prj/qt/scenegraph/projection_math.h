#pragma once
// The matrix, polynomial and direction functions of the projection chain,
// shared by the point mapping and the shader generators. Pure functions,
// any thread.
//
// Directions: +Y forward, +Z up. direction(yaw, pitch) is
// (−sin yaw · cos pitch, cos yaw · cos pitch, sin pitch): positive yaw
// turns towards −X, positive pitch towards +Z. A point is invalid when a
// component is NaN.

#include <array>

#include "tavin/prj/model/spatial.h"
#include "tavin/prj/qt/scenegraph/linear.h"

namespace tavin::prj::qt::scenegraph {

// The product a·b.
Mat3 multiply(const Mat3& a, const Mat3& b);

// m·R, R the right-handed rotation by `angle` (radians) about the
// normalised `axis`; m's fourth column is kept.
Mat4 rotate(const Mat4& m, float angle, const Vec3& axis);

// Rotation of Euler angles composed by their order (any order outside the
// enumeration composes as YPR), in the sign convention of the point-mapping
// reference: rotations yaw about Z, pitch about X, −roll about Y.
Mat3 euler_matrix(const ::tavin::prj::model::spatial::rotation::Euler& euler);

// The same with pitch and roll the other way round (yaw about Z, −pitch
// about X, roll about Y): the rotation the view programs use, and so the
// one every pose uses.
Mat3 shader_euler_matrix(const ::tavin::prj::model::spatial::rotation::Euler& euler);

// The rotation of an orientation: Euler angles by shader_euler_matrix, a
// matrix as given (row by row), a quaternion's rotation once normalised (a
// zero quaternion gives NaN entries: no valid point).
Mat3 rotation_matrix(const ::tavin::prj::model::spatial::Rotation& rotation);

Vec3 direction(float yaw, float pitch);

// (yaw, pitch, 0) of a non-zero vector; a vector with a NaN component is
// returned unchanged.
Vec3 spherical(const Vec3& v);

// The three roots of c3·x³ + c2·x² + c1·x + c0 = 0 by Cardano (the
// trigonometric form for three real roots); roots not found are 0.
std::array<float, 3> solve_cubic(float c0, float c1, float c2, float c3);
// The signed cube root.
float cube_root(float x);

// The plane y = 1 touching the unit sphere at the forward direction, as
// (normal, −|normal|²): positions are parallax offsets against it.
Vec4 pose_plane();

// The point where the line from a through b meets the plane (n, w); false
// and (0, 0, 0) when it is parallel or the point lies behind a.
bool intersect_plane(const Vec4& plane, const Vec3& a, const Vec3& b, Vec3& out);

bool has_nan(const Vec3& v);

} // namespace tavin::prj::qt::scenegraph
