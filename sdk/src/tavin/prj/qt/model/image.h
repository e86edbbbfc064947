#pragma once
// Image-space values for QML: plane, size, offset, shear and scale, and the
// proportion enum. Each value with a model record derives from it, so a
// conversion either way is a plain copy. The `dynamic` flag travels with
// the value but is no property: QML can neither read nor set it.

#include <cstdint>

#include <QMetaType>
#include <QObject>

#include "tavin/prj/model/image.h"

namespace tavin {
namespace prj {
namespace qt {
namespace model {
namespace image {
Q_NAMESPACE

// AABSOLUTE with two A is the key QML code uses.
enum class QProportion : std::int32_t {
    PERCENTAGE = 0,
    AABSOLUTE = 1,
};
Q_ENUM_NS(QProportion)

struct QPlane : ::tavin::prj::model::image::Plane {
    Q_GADGET
    Q_PROPERTY(double x MEMBER x)
    Q_PROPERTY(double y MEMBER y)
    Q_PROPERTY(double width MEMBER width)
    Q_PROPERTY(double height MEMBER height)
public:
    QPlane() = default;
    explicit QPlane(const ::tavin::prj::model::image::Plane& plane) : Plane(plane) {}

    // Writes the rectangle into the model's plane; whether that plane is
    // dynamic is the model's, not QML's, and stays.
    void assign_rectangle_to(::tavin::prj::model::image::Plane& plane) const {
        plane.x = x;
        plane.y = y;
        plane.width = width;
        plane.height = height;
    }
};

struct QSize {
    Q_GADGET
    Q_PROPERTY(double width MEMBER width)
    Q_PROPERTY(double height MEMBER height)
public:
    double width = 0;
    double height = 0;
};

// Exact comparison: a NaN member makes two sizes unequal.
inline bool operator==(const QSize& a, const QSize& b) { return a.width == b.width && a.height == b.height; }

struct QOffset : ::tavin::prj::model::image::Offset {
    Q_GADGET
    Q_PROPERTY(double x MEMBER x)
    Q_PROPERTY(double y MEMBER y)
public:
    QOffset() = default;
    explicit QOffset(const ::tavin::prj::model::image::Offset& offset) : Offset(offset) {}
};

struct QShear : ::tavin::prj::model::image::Shear {
    Q_GADGET
    Q_PROPERTY(double x MEMBER x)
    Q_PROPERTY(double y MEMBER y)
public:
    QShear() = default;
    explicit QShear(const ::tavin::prj::model::image::Shear& shear) : Shear(shear) {}
};

struct QScale {
    Q_GADGET
    Q_PROPERTY(double x MEMBER x)
    Q_PROPERTY(double y MEMBER y)
public:
    bool dynamic = false;
    double x = 0;
    double y = 0;
};

} // namespace image
} // namespace model
} // namespace qt
} // namespace prj
} // namespace tavin

Q_DECLARE_TYPEINFO(tavin::prj::qt::model::image::QPlane, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(tavin::prj::qt::model::image::QSize, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(tavin::prj::qt::model::image::QOffset, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(tavin::prj::qt::model::image::QShear, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(tavin::prj::qt::model::image::QScale, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(tavin::prj::qt::model::image::QProportion, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(tavin::prj::qt::model::image::QPlane)
Q_DECLARE_METATYPE(tavin::prj::qt::model::image::QSize)
Q_DECLARE_METATYPE(tavin::prj::qt::model::image::QOffset)
Q_DECLARE_METATYPE(tavin::prj::qt::model::image::QShear)
Q_DECLARE_METATYPE(tavin::prj::qt::model::image::QScale)
