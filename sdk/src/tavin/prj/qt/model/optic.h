#pragma once
// Lens values for QML: the projection enum, the field of view and the
// PanoTools distortion. Angles are radians.

#include <cstdint>

#include <QMetaType>
#include <QObject>

#include "tavin/prj/model/optic.h"

namespace tavin {
namespace prj {
namespace qt {
namespace model {
namespace optic {
Q_NAMESPACE

// Numbers as in the model, so conversions are integer copies.
enum class QProjection : std::int32_t {
    NONE = 0,
    RECTILINEAR = 1,
    EQUIRECTANGULAR = 2,
    FISHEYE_EQUIDISTANT = 3,
    FISHEYE_EQUISOLID = 4,
    FISHEYE_STEREOGRAPHIC = 5,
};
Q_ENUM_NS(QProjection)

struct QFieldOfView : ::tavin::prj::model::optic::Field_of_view {
    Q_GADGET
    Q_PROPERTY(double value MEMBER value)
    Q_PROPERTY(double ratio MEMBER ratio)
public:
    QFieldOfView() = default;
    explicit QFieldOfView(const ::tavin::prj::model::optic::Field_of_view& fov) : Field_of_view(fov) {}
};

namespace distortion {
Q_NAMESPACE

struct QPanotools : ::tavin::prj::model::optic::distortion::Panotools {
    Q_GADGET
    Q_PROPERTY(double a MEMBER a)
    Q_PROPERTY(double b MEMBER b)
    Q_PROPERTY(double c MEMBER c)
public:
    QPanotools() = default;
    explicit QPanotools(const ::tavin::prj::model::optic::distortion::Panotools& panotools) : Panotools(panotools) {}
};

} // namespace distortion
} // namespace optic
} // namespace model
} // namespace qt
} // namespace prj
} // namespace tavin

Q_DECLARE_TYPEINFO(tavin::prj::qt::model::optic::QFieldOfView, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(tavin::prj::qt::model::optic::distortion::QPanotools, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(tavin::prj::qt::model::optic::QProjection, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(tavin::prj::qt::model::optic::QFieldOfView)
Q_DECLARE_METATYPE(tavin::prj::qt::model::optic::distortion::QPanotools)
