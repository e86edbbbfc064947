#pragma once
// Pose values for QML: the Euler order enum and Euler angles (radians).
// Positions travel as QVector3D, matrices and quaternions as Qt's own
// QMatrix4x4 and QQuaternion.

#include <cstdint>

#include <QMetaType>
#include <QObject>

#include "tavin/prj/model/spatial.h"

namespace tavin {
namespace prj {
namespace qt {
namespace model {
namespace spatial {
Q_NAMESPACE

namespace rotation {
Q_NAMESPACE

// Numbers as in the model; the XYZ-style keys are second names (roll is X,
// pitch Y, yaw Z).
enum class QEulerOrder : std::int32_t {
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
Q_ENUM_NS(QEulerOrder)

// Stored as the model stores it (order, yaw, roll, pitch); the properties
// read order, yaw, pitch, roll.
struct QEuler : ::tavin::prj::model::spatial::rotation::Euler {
    Q_GADGET
    Q_PROPERTY(tavin::prj::qt::model::spatial::rotation::QEulerOrder order READ getOrder WRITE setOrder)
    Q_PROPERTY(double yaw MEMBER yaw)
    Q_PROPERTY(double pitch MEMBER pitch)
    Q_PROPERTY(double roll MEMBER roll)
public:
    QEuler() = default;
    explicit QEuler(const ::tavin::prj::model::spatial::rotation::Euler& euler) : Euler(euler) {}

    QEulerOrder getOrder() const { return static_cast<QEulerOrder>(order); }
    void setOrder(QEulerOrder t_order) { order = static_cast<::tavin::prj::model::spatial::rotation::Euler_order>(t_order); }
};

// Order, then yaw, pitch and roll, exactly: a NaN angle is never equal.
inline bool operator==(const QEuler& a, const QEuler& b)
{
    return a.order == b.order && a.yaw == b.yaw && a.pitch == b.pitch && a.roll == b.roll;
}

} // namespace rotation
} // namespace spatial
} // namespace model
} // namespace qt
} // namespace prj
} // namespace tavin

Q_DECLARE_TYPEINFO(tavin::prj::qt::model::spatial::rotation::QEuler, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(tavin::prj::qt::model::spatial::rotation::QEulerOrder, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(tavin::prj::qt::model::spatial::rotation::QEuler)
