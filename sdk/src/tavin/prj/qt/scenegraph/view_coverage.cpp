#include "tavin/prj/qt/scenegraph/view_coverage.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavin::prj::qt::scenegraph {

namespace {

constexpr double pi = 3.141592653589793;
// Added to the cone's half angle (radians) and to every rectangle (pixels):
// the programs work in single precision, the bound in double.
constexpr double angle_margin = 0.01;
constexpr int pixel_margin = 2;

template <typename T>
const T* find_value(const Shader_context& context, const char* name)
{
    const auto found = context.values.find(name);
    return found == context.values.end() ? nullptr : boost::get<T>(&found->second.value);
}

// A pose stage is left out for the identity; a translated pose sees along
// lines that do not meet at the centre, which the cone does not bound.
bool moved(const Shader_context& context, const char* name)
{
    const auto* p = find_value<Vec3>(context, name);
    return p && ((*p)[0] != 0 || (*p)[1] != 0 || (*p)[2] != 0);
}

Mat3 rotation_of(const Shader_context& context, const char* name)
{
    const auto* m = find_value<Mat3>(context, name);
    return m ? *m : identity3;
}

// The largest |x| and |y| of the camera's projected point (before the
// distortion) that can reach its picture: the shear and shift must leave it
// in -1..1 (the plane's check or the sampling's), and the distortion only
// keeps radii below r_max. False when unbounded.
bool projected_box(const Camera_computation& camera, double& bx, double& by)
{
    const Mat3& m = camera.lens.shear_shift;
    const double a = at(m, 0, 0), b = at(m, 0, 1), c = at(m, 1, 0), d = at(m, 1, 1);
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::abs(det) < 1e-12)
        return false;
    bx = by = 0;
    for (const double cx : {-1.0, 1.0})
        for (const double cy : {-1.0, 1.0}) {
            const double u = cx - at(m, 0, 2), v = cy - at(m, 1, 2);
            bx = std::max(bx, std::abs((d * u - b * v) / det));
            by = std::max(by, std::abs((a * v - c * u) / det));
        }
    if (const auto& radial = camera.lens.radial) {
        // The radius after the distortion is R(r) = f(r)·r, increasing below
        // r_max: the radius before it is at most R's inverse of the largest
        // radius after it, and below r_max in any case.
        const double ratio = radial->ratio, radius = radial->radius, r_max = radial->r_max;
        if (!(std::abs(ratio) > 0) || !(std::abs(radius) > 0) || !std::isfinite(r_max) || !std::isfinite(ratio) ||
            !std::isfinite(radius))
            return false;
        const auto R = [&](double r) { return (((r * radial->a + radial->b) * r + radial->c) * r + radial->d) * r; };
        const double after = std::hypot(bx / ratio, by) / std::abs(radius);
        double low = 0, high = std::max(0.0, r_max);
        if (R(high) > after)
            for (int i = 0; i < 60; ++i) {
                const double mid = (low + high) / 2;
                (R(mid) > after ? high : low) = mid;
            }
        const double before = high * std::abs(radius);
        bx = before * std::abs(ratio);
        by = before;
    }
    return std::isfinite(bx) && std::isfinite(by);
}

// The largest angle off the camera's axis of a direction that can reach its
// picture; negative when unbounded.
double cone_half_angle(const Camera_computation& camera, const Shader_context& context)
{
    double bx = 0, by = 0;
    if (!projected_box(camera, bx, by))
        return -1;
    const auto* sh = find_value<float>(context, "bck_scale_hfov");
    const auto* sv = find_value<float>(context, "bck_scale_vfov");
    if (!sh || !sv)
        return -1;
    const double x = bx * std::abs(*sh), y = by * std::abs(*sv);
    const double r = std::hypot(x, y);
    switch (camera.lens.backward_projection.which()) {
    case 1: // equidistant: r = θ
        return r;
    case 2: { // equirectangular: x and y are yaw and pitch
        if (x >= pi / 2)
            return -1;
        return std::acos(std::cos(x) * std::cos(std::min(y, pi / 2)));
    }
    case 3: // equisolid: r = 2 sin(θ/2)
        return r >= 2 ? -1 : 2 * std::asin(r / 2);
    case 4: // rectilinear: r = tan θ
        return std::atan(r);
    case 5: // stereographic: r = 2 tan(θ/2)
        return 2 * std::atan(r / 2);
    default:
        return -1;
    }
}

struct Interval {
    double low, high;
};

} // namespace

std::optional<std::vector<QRect>> view_coverage(const View_computation& computation, const Shader_context& context,
                                                QSize size)
{
    // Only an equirectangular view of an external source through rotations.
    if (!computation.camera || !computation.forward_projection || computation.forward_projection->which() != 2)
        return std::nullopt;
    const auto& camera = *computation.camera;
    if (camera.imagery.which() != 0 || moved(context, "fwd_pos") || moved(context, "bck_pos"))
        return std::nullopt;
    const auto* fwd_sh = find_value<float>(context, "fwd_scale_hfov");
    const auto* fwd_sv = find_value<float>(context, "fwd_scale_vfov");
    // A view seeing round more than once is not bounded (a whole sphere's
    // scales are π and π/2 in single precision).
    constexpr double slack = 1e-6;
    if (!fwd_sh || !fwd_sv || !(std::abs(*fwd_sh) > 0) || !(std::abs(*fwd_sv) > 0) ||
        std::abs(*fwd_sh) > pi + slack || std::abs(*fwd_sv) > pi / 2 + slack)
        return std::nullopt;
    double theta = cone_half_angle(camera, context);
    if (!(theta >= 0) || !std::isfinite(theta))
        return std::nullopt;
    theta += angle_margin;
    if (theta >= pi)
        return std::nullopt;

    // The camera's axis (+Y in its frame) in the view's frame: the camera
    // turns world directions by bck_rot, the view turns its own into the
    // world by fwd_rot.
    const Mat3 bck = rotation_of(context, "bck_rot"), fwd = rotation_of(context, "fwd_rot");
    const std::array<double, 3> world{at(bck, 1, 0), at(bck, 1, 1), at(bck, 1, 2)};
    std::array<double, 3> axis{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            axis[j] += at(fwd, i, j) * world[i];
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(length > 0) || !std::isfinite(length))
        return std::nullopt;
    const double yaw0 = -std::atan2(axis[0], axis[1]);
    const double pitch0 = std::asin(std::clamp(axis[2] / length, -1.0, 1.0));

    // The box of a spherical cap: round the whole circle of yaws when it
    // holds a pole.
    Interval pitch{pitch0 - theta, pitch0 + theta};
    std::vector<Interval> yaws;
    const double sine = std::sin(std::min(theta, pi / 2)), cosine = std::cos(pitch0);
    if (pitch.high >= pi / 2 || pitch.low <= -pi / 2 || sine >= cosine) {
        yaws.push_back({-pi, pi});
    } else {
        const double half = std::asin(sine / cosine) + angle_margin;
        Interval yaw{yaw0 - half, yaw0 + half};
        yaws.push_back(yaw);
        if (yaw.low < -pi)
            yaws.push_back({yaw.low + 2 * pi, yaw.high + 2 * pi});
        if (yaw.high > pi)
            yaws.push_back({yaw.low - 2 * pi, yaw.high - 2 * pi});
    }
    pitch.low = std::max(pitch.low, -pi / 2);
    pitch.high = std::min(pitch.high, pi / 2);

    // View coordinates (yaw / scale, pitch / scale), through the view's
    // plane into the layer's texture coordinates, then pixels.
    Vec4 plane{-1, -1, 1, 1};
    if (const auto* p = find_value<Vec4>(context, "fwd_plane"))
        plane = *p;
    if (!std::all_of(plane.begin(), plane.end(), [](float v) { return std::isfinite(v); }))
        return std::nullopt;
    const double sh = std::abs(*fwd_sh), sv = std::abs(*fwd_sv);
    const auto to_pixels = [&](double v0, double v1, int axis_index, int extent) {
        const double offset = plane[axis_index], scale = plane[2 + axis_index];
        double a = ((std::clamp(v0, -1.0, 1.0) + 1) * scale + offset + 1) / 2 * extent;
        double b = ((std::clamp(v1, -1.0, 1.0) + 1) * scale + offset + 1) / 2 * extent;
        if (a > b)
            std::swap(a, b);
        return std::pair<int, int>{int(std::floor(std::max(a, -1.0))) - pixel_margin,
                                   int(std::ceil(std::min(b, extent + 1.0))) + pixel_margin};
    };
    std::vector<QRect> rects;
    const QRect whole(QPoint(0, 0), size);
    const auto [y0, y1] = to_pixels(pitch.low / sv, pitch.high / sv, 1, size.height());
    for (const auto& yaw : yaws) {
        if (yaw.high < -sh || yaw.low > sh)
            continue;
        const auto [x0, x1] = to_pixels(yaw.low / sh, yaw.high / sh, 0, size.width());
        const QRect rect = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)).intersected(whole);
        if (!rect.isEmpty())
            rects.push_back(rect);
    }
    return rects;
}

std::vector<QRect> flipped(const std::vector<QRect>& rects, int height)
{
    std::vector<QRect> result;
    for (const auto& r : rects)
        result.emplace_back(r.x(), height - r.y() - r.height(), r.width(), r.height());
    return result;
}

} // namespace tavin::prj::qt::scenegraph
