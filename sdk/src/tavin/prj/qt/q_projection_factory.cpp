/*
 * Fills value types field by field from plain numbers, turning angles into radians on the way in,
 * while `degrees` turns them back. Each method works on its arguments alone, so calls need no
 * order and cannot affect one another.
 */
#include "tavin/prj/qt/q_projection_factory.h"

namespace tavin::prj::qt {

namespace {

// Both directions multiply; neither divides, so they are not exact inverses.
constexpr double to_radians = 0.017453292519943295;
// A round trip may differ in the last bits, so converted angles should not be compared exactly.
constexpr double to_degrees = 57.29577951308232;

} // namespace

QProjectionFactory::QProjectionFactory(QObject* parent) : QObject(parent) {}

QVector3D QProjectionFactory::position(double t_x, double t_y, double t_z)
{
    // A float holds about seven significant digits: 16777217 becomes 16777216.
    return QVector3D(static_cast<float>(t_x), static_cast<float>(t_y), static_cast<float>(t_z));
}

model::image::QOffset QProjectionFactory::offset(double t_x, double t_y)
{
    model::image::QOffset value;
    value.x = t_x;
    value.y = t_y;
    return value;
}

model::image::QShear QProjectionFactory::shear(double t_x, double t_y)
{
    model::image::QShear value;
    value.x = t_x;
    value.y = t_y;
    return value;
}

model::image::QOffset QProjectionFactory::scale(double t_x, double t_y) { return offset(t_x, t_y); }

model::image::QSize QProjectionFactory::size(double t_x, double t_y)
{
    model::image::QSize value;
    value.width = t_x;
    value.height = t_y;
    return value;
}

model::image::QPlane QProjectionFactory::plane(double t_x, double t_y, double t_width, double t_height)
{
    model::image::QPlane value;
    value.x = t_x;
    value.y = t_y;
    value.width = t_width;
    value.height = t_height;
    return value;
}

model::optic::QFieldOfView QProjectionFactory::fov(double t_hfov, double t_ratio)
{
    model::optic::QFieldOfView value;
    // Only the angle is converted: fov(90, 1.5) stores about 1.5708 and the ratio 1.5.
    value.value = t_hfov * to_radians;
    value.ratio = t_ratio;
    return value;
}

model::optic::distortion::QPanotools QProjectionFactory::panotools(double t_a, double t_b, double t_c)
{
    model::optic::distortion::QPanotools value;
    value.a = t_a;
    value.b = t_b;
    value.c = t_c;
    return value;
}

model::spatial::rotation::QEuler QProjectionFactory::euler(model::spatial::rotation::QEulerOrder t_order, double t_roll,
                                                           double t_pitch, double t_yaw)
{
    // The angle arguments keep their places whatever t_order says; it is only stored beside them.
    // With roll 0, pitch 90 and yaw 180 the value holds about 0, 1.5708 and 3.1416.
    model::spatial::rotation::QEuler value;
    value.setOrder(t_order);
    value.roll = t_roll * to_radians;
    value.pitch = t_pitch * to_radians;
    value.yaw = t_yaw * to_radians;
    return value;
}

double QProjectionFactory::degrees(double t_rad) { return t_rad * to_degrees; }

double QProjectionFactory::rad(double t_degrees) { return t_degrees * to_radians; }

} // namespace tavin::prj::qt
