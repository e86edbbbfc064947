#pragma once
// The vector and matrix values of the projection math: single precision,
// matrices in column order (the order of a GLSL matN constructor).

#include <array>

namespace tavin::prj::qt::scenegraph {

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;
// A type of its own: it has the size of a Vec4 but is another GLSL type.
struct Mat2 : std::array<float, 4> {};
using Mat3 = std::array<float, 9>;
using Mat4 = std::array<float, 16>;

inline constexpr Mat3 identity3{1, 0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr Mat4 identity4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Entry (row, column) of a column-order matrix.
constexpr float at(const Mat3& m, int row, int column) { return m[column * 3 + row]; }

} // namespace tavin::prj::qt::scenegraph
