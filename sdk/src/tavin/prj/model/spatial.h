#pragma once
// Pose records: position and orientation. Angles are radians; the
// orientation's rotation is Euler angles, a matrix or a quaternion.

#include <cstdint>

#include <boost/variant.hpp>

namespace tavin::prj::model::spatial {

namespace rotation {

// Numbers as in the protobuf schema; the second names alias the first.
enum class Euler_order : std::int32_t {
    RPY = 0,
    RYP = 1,
    PRY = 2,
    PYR = 3,
    YRP = 4,
    YPR = 5,
    XYZ = 0,
    XZY = 1,
    YXZ = 2,
    YZX = 3,
    ZXY = 4,
    ZYX = 5,
};

// The angles are stored yaw, roll, pitch: readers rely on that order.
struct Euler {
    Euler_order order = Euler_order::RPY;
    double yaw = 0;
    double roll = 0;
    double pitch = 0;
    bool operator==(const Euler&) const = default;
};

// m<row><column>.
struct Matrix {
    double m11 = 1, m12 = 0, m13 = 0;
    double m21 = 0, m22 = 1, m23 = 0;
    double m31 = 0, m32 = 0, m33 = 1;
    bool operator==(const Matrix&) const = default;
};

struct Quaternion {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 1;
    bool operator==(const Quaternion&) const = default;
};

} // namespace rotation

// Index order is fixed: conversions and the renderer switch on it.
using Rotation = boost::variant<rotation::Euler, rotation::Matrix, rotation::Quaternion>;

struct Position {
    bool dynamic = false;
    double x = 0;
    double y = 0;
    double z = 0;
    bool operator==(const Position&) const = default;
};

struct Orientation {
    Rotation rotation = rotation::Quaternion{};
    bool dynamic = false;
    bool operator==(const Orientation&) const = default;
};

} // namespace tavin::prj::model::spatial
