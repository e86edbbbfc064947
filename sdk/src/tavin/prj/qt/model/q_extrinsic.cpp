/*
 * Exposes a shared extrinsic node to QML as Qt vector, matrix, quaternion and Euler values. Reads
 * convert the node's doubles to Qt types, and writes convert back and keep the node's dynamic
 * flags, which the emitted signals carry. Position and orientation signals are forwarded to
 * `changed`, so holders such as a camera can listen to one signal. Metadata has a signal of its
 * own that is not forwarded.
 */
#include "tavin/prj/qt/model/q_extrinsic.h"

#include <utility>

#include <QMatrix4x4>
#include <QQuaternion>

#include "tavin/core/exception.h"
#include "tavin/prj/qt/model/metadata.h"
#include "tavin/prj/qt/model/spatial.h"
#include "tavin/prj/qt/model/uid_bytes.h"

namespace tavin::prj::qt::model {

namespace {

namespace rotation = ::tavin::prj::model::spatial::rotation;

// The alternative held by the node's variant picks the type QML receives, so a reader must be
// ready for all three. Matrix and quaternion elements narrow to float, while Euler angles stay
// double.
struct Orientation_reader : boost::static_visitor<QVariant> {
    QVariant operator()(const rotation::Euler& euler) const
    {
        return QVariant::fromValue(spatial::rotation::QEuler(euler));
    }
    // Row 4 stays zero, the bottom-right element included: only the 3×3 is
    // ever written back.
    QVariant operator()(const rotation::Matrix& m) const
    {
        return QVariant::fromValue(QMatrix4x4(float(m.m11), float(m.m12), float(m.m13), 0, float(m.m21), float(m.m22),
                                              float(m.m23), 0, float(m.m31), float(m.m32), float(m.m33), 0, 0, 0, 0,
                                              0));
    }
    QVariant operator()(const rotation::Quaternion& q) const
    {
        // QQuaternion takes the scalar first, whereas the record keeps w last.
        return QVariant::fromValue(QQuaternion(float(q.w), float(q.x), float(q.y), float(q.z)));
    }
};

} // namespace

QExtrinsic::QExtrinsic(std::shared_ptr<node_type> t_node, QObject* parent)
    : QObject(parent), m_node(std::move(t_node))
{
    if (!m_node)
        throw Invalid_pointer();
    connect(this, &QExtrinsic::positionChanged, this, &QExtrinsic::emitExtrinsicChanged);
    connect(this, &QExtrinsic::orientationChanged, this, &QExtrinsic::emitExtrinsicChanged);
}

QExtrinsic::QExtrinsic(QObject* parent) : QExtrinsic(std::make_shared<node_type>(), parent) {}

QExtrinsic::~QExtrinsic() = default;

QVector3D QExtrinsic::getPosition() const
{
    const auto& p = m_node->position;
    // Narrowing to float means that reading a position and writing it back can alter the node: 0.1
    // returns as about 0.1000000015.
    return QVector3D(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

QVariant QExtrinsic::getOrientation() const
{
    return boost::apply_visitor(Orientation_reader(), m_node->orientation.rotation);
}

QVariant QExtrinsic::getMetadata() const
{
    if (!m_node->metadata)
        return {};
    return QVariant::fromValue(metadata::QExtrinsic(*m_node->metadata));
}

bool QExtrinsic::isOrientationDynamic() const { return m_node->orientation.dynamic; }

bool QExtrinsic::isPositionDynamic() const { return m_node->position.dynamic; }

QByteArray QExtrinsic::getUid() const { return uid_bytes(m_node->uid); }

void QExtrinsic::setPosition(const QVector3D& t_vector)
{
    auto& p = m_node->position;
    p.x = t_vector.x();
    p.y = t_vector.y();
    p.z = t_vector.z();
    Q_EMIT positionChanged(p.dynamic);
}

void QExtrinsic::setOrientation(const QVariant& t_variant)
{
    auto& orientation = m_node->orientation;
    if (t_variant.canConvert<spatial::rotation::QEuler>()) {
        const rotation::Euler euler = t_variant.value<spatial::rotation::QEuler>();
        // An Euler already held is overwritten in place and another kind is replaced, so both
        // branches leave an Euler in the variant.
        if (auto* held = boost::get<rotation::Euler>(&orientation.rotation))
            *held = euler;
        else
            orientation.rotation = euler;
    } else if (t_variant.canConvert<QMatrix4x4>()) {
        const QMatrix4x4 m = t_variant.value<QMatrix4x4>();
        rotation::Matrix matrix;
        // QMatrix4x4 indexes from zero by row, then column, so m(0, 2) lands in m13. The fourth
        // row and column are dropped.
        matrix.m11 = m(0, 0);
        matrix.m12 = m(0, 1);
        matrix.m13 = m(0, 2);
        matrix.m21 = m(1, 0);
        matrix.m22 = m(1, 1);
        matrix.m23 = m(1, 2);
        matrix.m31 = m(2, 0);
        matrix.m32 = m(2, 1);
        matrix.m33 = m(2, 2);
        orientation.rotation = matrix;
    } else if (t_variant.canConvert<QQuaternion>()) {
        const QQuaternion q = t_variant.value<QQuaternion>();
        // The braces follow the record's member order x, y, z, w, so the scalar goes last here.
        orientation.rotation = rotation::Quaternion{q.x(), q.y(), q.z(), q.scalar()};
    } else {
        // An unsupported value, such as an empty variant, leaves the node as it was and emits
        // nothing.
        return;
    }
    // The flag sits beside the rotation, not inside it, so it survives a switch from one kind of
    // rotation to another.
    Q_EMIT orientationChanged(orientation.dynamic);
}

void QExtrinsic::setMetadata(const QVariant& t_metadata)
{
    if (!t_metadata.canConvert<metadata::QExtrinsic>())
        return;
    const auto value = t_metadata.value<metadata::QExtrinsic>();
    // A node without metadata gets an empty record first, because the assignments below need one
    // to write into.
    if (!m_node->metadata)
        m_node->metadata.emplace();
    m_node->metadata->name = value.name;
    m_node->metadata->description = value.description;
    Q_EMIT metadataChanged();
}

void QExtrinsic::emitExtrinsicChanged(bool t_dynamic) { Q_EMIT changed(t_dynamic); }

} // namespace tavin::prj::qt::model
