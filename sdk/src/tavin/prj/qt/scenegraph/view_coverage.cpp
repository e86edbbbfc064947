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

using Direction = std::array<double, 3>;

// The yaw and pitch box of the directions a camera can show, in the view's
// frame; `round` when it takes every yaw (it holds a pole).
struct Sphere_box {
    Interval yaw{0, 0};
    Interval pitch{0, 0};
    bool round = false;
};

// The camera's frame and the view's: the camera turns world directions by
// bck_rot, the view turns its own into the world by fwd_rot.
struct Frames {
    Mat3 bck, fwd;

    Direction to_view(const Direction& c) const
    {
        Direction world{}, view{};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                world[j] += at(bck, i, j) * c[i];
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                view[j] += at(fwd, i, j) * world[i];
        return view;
    }
    Direction to_camera(const Direction& v) const
    {
        Direction world{}, camera{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                world[i] += at(fwd, i, j) * v[j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                camera[i] += at(bck, i, j) * world[j];
        return camera;
    }
};

Direction unit(const Direction& d)
{
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return {d[0] / n, d[1] / n, d[2] / n};
}
Direction cross(const Direction& a, const Direction& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Direction& a, const Direction& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double yaw_of(const Direction& d) { return -std::atan2(d[0], d[1]); }
double pitch_of(const Direction& d) { return std::asin(std::clamp(d[2], -1.0, 1.0)); }

// A cap of half angle theta about the camera's axis (+Y in its frame).
std::optional<Sphere_box> cap_box(double theta, const Frames& frames)
{
    const Direction axis = frames.to_view({0, 1, 0});
    const double length = std::sqrt(dot(axis, axis));
    if (!(length > 0) || !std::isfinite(length))
        return std::nullopt;
    const Direction a = unit(axis);
    const double pitch0 = pitch_of(a);
    Sphere_box box;
    box.pitch = {pitch0 - theta, pitch0 + theta};
    const double sine = std::sin(std::min(theta, pi / 2)), cosine = std::cos(pitch0);
    box.round = box.pitch.high >= pi / 2 || box.pitch.low <= -pi / 2 || sine >= cosine;
    if (!box.round) {
        const double half = std::asin(sine / cosine) + angle_margin;
        box.yaw = {yaw_of(a) - half, yaw_of(a) + half};
    }
    return box;
}

// A rectilinear camera shows a pyramid: a quadrilateral of great-circle
// arcs through its corners (x = ±bx, y = ±by, scaled by sh and sv). Yaw
// runs monotonically along an arc that misses the poles, so the corners
// bound it; pitch peaks at a corner or inside an arc.
std::optional<Sphere_box> pyramid_box(double bx, double by, double sh, double sv, const Frames& frames)
{
    const double signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    Direction corners[4];
    for (int k = 0; k < 4; ++k)
        corners[k] = unit(frames.to_view({-signs[k][0] * bx * sh, 1, signs[k][1] * by * sv}));
    Sphere_box box;
    box.pitch = {pi, -pi};
    for (int k = 0; k < 4; ++k) {
        const Direction& a = corners[k];
        const Direction& b = corners[(k + 1) % 4];
        for (const double p : {pitch_of(a), pitch_of(b)}) {
            box.pitch.low = std::min(box.pitch.low, p);
            box.pitch.high = std::max(box.pitch.high, p);
        }
        // The arc's highest and lowest points, when they lie on it.
        const Direction n = cross(a, b);
        const double nn = dot(n, n);
        if (!(nn > 0))
            continue;
        const Direction top = {-n[2] * n[0] / nn, -n[2] * n[1] / nn, 1 - n[2] * n[2] / nn};
        if (!(dot(top, top) > 1e-24))
            continue;
        for (const double side : {1.0, -1.0}) {
            const Direction t = unit({side * top[0], side * top[1], side * top[2]});
            if (dot(cross(a, t), n) >= 0 && dot(cross(t, b), n) >= 0) {
                box.pitch.low = std::min(box.pitch.low, pitch_of(t));
                box.pitch.high = std::max(box.pitch.high, pitch_of(t));
            }
        }
    }
    // A pole inside (or on the edge, within a little): every yaw.
    for (const double z : {1.0, -1.0}) {
        const Direction c = frames.to_camera({0, 0, z});
        const double tolerance = 1.001;
        if (c[1] > 0 && std::abs(c[0] / c[1]) <= bx * sh * tolerance + 1e-9 &&
            std::abs(c[2] / c[1]) <= by * sv * tolerance + 1e-9) {
            box.round = true;
            (z > 0 ? box.pitch.high : box.pitch.low) = z * pi / 2;
        }
    }
    box.pitch = {box.pitch.low - angle_margin, box.pitch.high + angle_margin};
    if (!box.round) {
        double turned = 0, low = 0, high = 0;
        for (int k = 0; k < 4; ++k) {
            double step = yaw_of(corners[(k + 1) % 4]) - yaw_of(corners[k]);
            step -= 2 * pi * std::round(step / (2 * pi));
            turned += step;
            low = std::min(low, turned);
            high = std::max(high, turned);
        }
        // Near a pole a little angle is much yaw.
        const double steepest = std::max(std::abs(box.pitch.low), std::abs(box.pitch.high));
        const double cosine = std::cos(std::min(steepest, pi / 2));
        if (cosine < 0.05) {
            box.round = true;
        } else {
            const double margin = angle_margin / cosine;
            const double first = yaw_of(corners[0]);
            box.yaw = {first + low - margin, first + high + margin};
        }
    }
    if (!std::isfinite(box.pitch.low) || !std::isfinite(box.pitch.high) || !std::isfinite(box.yaw.low) ||
        !std::isfinite(box.yaw.high))
        return std::nullopt;
    return box;
}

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
    const Frames frames{rotation_of(context, "bck_rot"), rotation_of(context, "fwd_rot")};
    std::optional<Sphere_box> box;
    double bx = 0, by = 0;
    const auto* bck_sh = find_value<float>(context, "bck_scale_hfov");
    const auto* bck_sv = find_value<float>(context, "bck_scale_vfov");
    if (camera.lens.backward_projection.which() == 4 && bck_sh && bck_sv && projected_box(camera, bx, by)) {
        box = pyramid_box(bx, by, std::abs(*bck_sh), std::abs(*bck_sv), frames);
    } else {
        const double cone = cone_half_angle(camera, context);
        if (!(cone >= 0) || !std::isfinite(cone) || cone + angle_margin >= pi)
            return std::nullopt;
        box = cap_box(cone + angle_margin, frames);
    }
    if (!box)
        return std::nullopt;
    Interval pitch = box->pitch;
    std::vector<Interval> yaws;
    if (box->round || box->yaw.high - box->yaw.low >= 2 * pi) {
        yaws.push_back({-pi, pi});
    } else {
        // Into -π..π, in two pieces across the view's back.
        Interval yaw = box->yaw;
        const double shift = 2 * pi * std::round((yaw.low + yaw.high) / 2 / (2 * pi));
        yaw = {yaw.low - shift, yaw.high - shift};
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
