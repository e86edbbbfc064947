/*
 * Builds rotations and directions, solves cubics and intersects lines with a plane. Euler angles
 * become three axis matrices through rotate, which compose then multiplies in the requested order;
 * rotation_matrix chooses between that path, a given matrix and a quaternion. Angles are in
 * radians. The functions keep no state, and apart from intersect_plane, which returns a flag, they
 * report bad input through NaN or zero results.
 */
#include "tavin/prj/qt/scenegraph/projection_math.h"

#include <cmath>
#include <limits>

namespace tavin::prj::qt::scenegraph {

namespace {

constexpr double third = 1.0 / 3.0;
constexpr float smallest_normal = std::numeric_limits<float>::min();

// Skips entries 3 and 7, which belong to the fourth row, and the whole fourth column.
Mat3 upper_left(const Mat4& m) { return {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]}; }

Mat3 axis_rotation(float angle, const Vec3& axis) { return upper_left(rotate(identity4, angle, axis)); }

// The product of the three axis rotations by the order, (first · second) ·
// third.
Mat3 compose(model::spatial::rotation::Euler_order order, const Mat3& z, const Mat3& x, const Mat3& y)
{
    using model::spatial::rotation::Euler_order;
    // The rightmost matrix acts on a vector first: z·x·y turns about Y, then X, then Z.
    switch (order) {
    case Euler_order::RPY: return multiply(multiply(z, x), y);
    case Euler_order::RYP: return multiply(multiply(x, z), y);
    case Euler_order::PRY: return multiply(multiply(z, y), x);
    case Euler_order::PYR: return multiply(multiply(y, z), x);
    case Euler_order::YRP: return multiply(multiply(x, y), z);
    default: return multiply(multiply(y, x), z);
    }
}

struct Rotation_of {
    Mat3 operator()(const model::spatial::rotation::Euler& euler) const { return shader_euler_matrix(euler); }
    Mat3 operator()(const model::spatial::rotation::Matrix& m) const
    {
        // Transposes the row-by-row fields into column order. The entries are not checked, and a
        // transpose undoes the matrix only if they form a pure rotation.
        return {float(m.m11), float(m.m21), float(m.m31), float(m.m12), float(m.m22),
                float(m.m32), float(m.m13), float(m.m23), float(m.m33)};
    }
    Mat3 operator()(const model::spatial::rotation::Quaternion& q) const
    {
        const double norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        const double x = q.x / norm, y = q.y / norm, z = q.z / norm, w = q.w / norm;
        // Written column by column. A quarter turn about Z has z = w ≈ 0.707 and x = y = 0, so the
        // first column is (0, 1, 0): +X turns to +Y.
        return {float(1 - 2 * (y * y + z * z)), float(2 * (x * y + z * w)),     float(2 * (x * z - y * w)),
                float(2 * (x * y - z * w)),     float(1 - 2 * (x * x + z * z)), float(2 * (y * z + x * w)),
                float(2 * (x * z + y * w)),     float(2 * (y * z - x * w)),     float(1 - 2 * (x * x + y * y))};
    }
};

} // namespace

Mat3 multiply(const Mat3& a, const Mat3& b)
{
    Mat3 result{};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += at(a, row, k) * at(b, k, column);
            result[column * 3 + row] = sum;
        }
    return result;
}

Mat4 rotate(const Mat4& m, float angle, const Vec3& axis)
{
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // A zero axis divides 0 by 0 and fills the rotated columns with NaN.
    const float nx = axis[0] / length, ny = axis[1] / length, nz = axis[2] / length;
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // R in column order.
    const float r[9] = {t * nx * nx + c,      t * nx * ny + s * nz, t * nx * nz - s * ny,
                        t * nx * ny - s * nz, t * ny * ny + c,      t * ny * nz + s * nx,
                        t * nx * nz + s * ny, t * ny * nz - s * nx, t * nz * nz + c};
    // The copy keeps the fourth column, and the loop reads from m, so columns already written do
    // not disturb the later ones.
    Mat4 result = m;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            result[column * 4 + row] = m[0 * 4 + row] * r[column * 3 + 0] + m[1 * 4 + row] * r[column * 3 + 1] +
                                       m[2 * 4 + row] * r[column * 3 + 2];
    return result;
}

Mat3 euler_matrix(const model::spatial::rotation::Euler& euler)
{
    const Mat3 z = axis_rotation(float(euler.yaw), {0, 0, 1});
    const Mat3 x = axis_rotation(float(euler.pitch), {1, 0, 0});
    const Mat3 y = axis_rotation(-float(euler.roll), {0, 1, 0});
    return compose(euler.order, z, x, y);
}

Mat3 shader_euler_matrix(const model::spatial::rotation::Euler& euler)
{
    const Mat3 z = axis_rotation(float(euler.yaw), {0, 0, 1});
    const Mat3 x = axis_rotation(-float(euler.pitch), {1, 0, 0});
    const Mat3 y = axis_rotation(float(euler.roll), {0, 1, 0});
    return compose(euler.order, z, x, y);
}

Mat3 rotation_matrix(const model::spatial::Rotation& rotation) { return boost::apply_visitor(Rotation_of{}, rotation); }

Vec3 direction(float yaw, float pitch)
{
    // Shrinks the horizontal part as the pitch rises, which keeps the result at length 1.
    const float cos_pitch = std::cos(pitch);
    return {-std::sin(yaw) * cos_pitch, std::cos(yaw) * cos_pitch, std::sin(pitch)};
}

Vec3 spherical(const Vec3& v)
{
    if (has_nan(v))
        return v;
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const Vec3 u{v[0] / length, v[1] / length, v[2] / length};
    // Undoes direction(): (−1, 0, 0) gives yaw π/2. asin needs the normalised vector; for atan2
    // the length would cancel.
    return {-std::atan2(u[0], u[1]), std::asin(u[2]), 0};
}

float cube_root(float x)
{
    if (x == 0)
        return 0;
    // pow returns NaN for a negative base with a fractional exponent, so the sign is taken out
    // first: −8 gives −2.
    if (x < 0)
        return float(-std::pow(-double(x), third));
    return float(std::pow(double(x), third));
}

std::array<float, 3> solve_cubic(float c0, float c1, float c2, float c3)
{
    if (c3 != 0) { // NaN included
        // Divides by c3 and substitutes x = t − b/3, which removes the square term and leaves t³ +
        // 3p·t + 2q = 0. shift is that b/3, taken off each root again.
        const double b = c2 / c3, c = c1 / c3, d = c0 / c3;
        const double p = (c - b * third * b) / 3;
        const double q = (0.07407407407407407 * b * b * b - third * b * c + d) * 0.5;
        const double shift = c2 / (3 * double(c3));
        const double disc = q * q + p * p * p;
        // One real root is reported here. For x³ − 8 = 0, p is 0, q is −4 and s is 4, so the cube
        // roots are 0 and 2 and the root is 2.
        if (disc >= 0) {
            const double s = std::sqrt(disc);
            const float sum = cube_root(float(-q - s)) + cube_root(float(s - q));
            return {float(sum - shift), 0, 0};
        }
        // A negative disc means p < 0 and |q| < rho, so the square roots and acos are defined. A
        // NaN also arrives here and gives three NaN roots.
        const double rho = std::sqrt(-p * p * p);
        const double phi = std::acos(-q / rho) / 3;
        const double m = std::sqrt(-p);
        constexpr double pi_third = 1.0471975511965976;
        // For x³ − x = 0, phi is π/6 and m about 0.577, which gives the roots 1, 0 and −1 up to
        // rounding.
        return {float(std::cos(phi) * 2 * m - shift), float(std::cos(phi + pi_third) * -2 * m - shift),
                float(std::cos(phi - pi_third) * -2 * m - shift)};
    }
    if (c2 != 0) {
        const double discriminant = double(c1) * c1 - 4.0 * c2 * c0;
        // No real root. The zeros look like a root at 0, so a caller has to tell the two apart
        // itself.
        if (discriminant < 0)
            return {0, 0, 0};
        const double s = std::sqrt(discriminant);
        return {float((s - c1) / (2.0 * c2)), float((-c1 - s) / (2.0 * c2)), 0};
    }
    return {c1 != 0 ? -c0 / c1 : 0.0f, 0, 0};
}

Vec4 pose_plane()
{
    // The same as direction(0, 0), written out.
    const Vec3 n{-std::cos(0.0f) * std::sin(0.0f), std::cos(0.0f) * std::cos(0.0f), std::sin(0.0f)};
    return {n[0], n[1], n[2], -(n[0] * n[0] + n[1] * n[1] + n[2] * n[2])};
}

bool intersect_plane(const Vec4& plane, const Vec3& a, const Vec3& b, Vec3& out)
{
    const Vec3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    // Solves n·(a + t·d) + w = 0 for t. With the plane y = 1, a at the origin and b = (0, 2, 0),
    // den is −2, t is 0.5 and the hit is (0, 1, 0).
    const float den = -(plane[0] * d[0] + plane[1] * d[1] + plane[2] * d[2]);
    if (std::abs(den) <= smallest_normal) {
        out = {0, 0, 0};
        return false;
    }
    const float t = (plane[3] + plane[0] * a[0] + plane[1] * a[1] + plane[2] * a[2]) / den;
    // t = 0, with a on the plane, is accepted, and so is t > 1, beyond b. NaN passes both tests,
    // so the function then returns true with a NaN point.
    if (t < 0) {
        out = {0, 0, 0};
        return false;
    }
    out = {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
    return true;
}

bool has_nan(const Vec3& v) { return std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]); }

} // namespace tavin::prj::qt::scenegraph
