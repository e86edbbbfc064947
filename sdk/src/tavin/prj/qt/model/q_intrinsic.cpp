/*
 * Presents a lens node's parameters as Qt values and carries edits back into that node. Getters
 * convert at each call and setters write through the shared pointer, so other holders of the node
 * see an edit at once. The constructor routes the five lens signals through one slot into
 * `changed`, flag included.
 */
#include "tavin/prj/qt/model/q_intrinsic.h"

#include <utility>

#include "tavin/core/exception.h"
#include "tavin/prj/qt/model/metadata.h"
#include "tavin/prj/qt/model/uid_bytes.h"

namespace tavin::prj::qt::model {

namespace prj_optic = ::tavin::prj::model::optic;

QIntrinsic::QIntrinsic(std::shared_ptr<node_type> t_node, QObject* parent)
    : QObject(parent), m_node(std::move(t_node))
{
    // Tested once here, because the other methods dereference the pointer without a check.
    if (!m_node)
        throw Invalid_pointer();
    connect(this, &QIntrinsic::projectionChanged, this, &QIntrinsic::emitInstrinsicChanged);
    connect(this, &QIntrinsic::fovChanged, this, &QIntrinsic::emitInstrinsicChanged);
    connect(this, &QIntrinsic::distortionChanged, this, &QIntrinsic::emitInstrinsicChanged);
    connect(this, &QIntrinsic::offsetChanged, this, &QIntrinsic::emitInstrinsicChanged);
    connect(this, &QIntrinsic::shearChanged, this, &QIntrinsic::emitInstrinsicChanged);
}

QIntrinsic::QIntrinsic(QObject* parent) : QIntrinsic(std::make_shared<node_type>(), parent) {}

QIntrinsic::~QIntrinsic() = default;

QIntrinsic::qprojection_type QIntrinsic::getProjection() const
{
    // A plain number cast, as in the setter: both enums must give the same projection the same
    // value.
    return static_cast<qprojection_type>(m_node->projection);
}

QIntrinsic::qfov_type QIntrinsic::getFov() const { return qfov_type(m_node->fov); }

QVariant QIntrinsic::getDistortion() const
{
    if (!m_node->distortion)
        return {};
    // boost::get on a reference throws bad_get if the distortion holds another alternative.
    return QVariant::fromValue(optic::distortion::QPanotools(boost::get<prj_optic::distortion::Panotools>(*m_node->distortion)));
}

QIntrinsic::qoffset_type QIntrinsic::getOffset() const { return qoffset_type(m_node->offset); }

QIntrinsic::qshear_type QIntrinsic::getShear() const { return qshear_type(m_node->shear); }

QVariant QIntrinsic::getMetadata() const
{
    if (!m_node->metadata)
        return {};
    return QVariant::fromValue(metadata::QIntrinsic(*m_node->metadata));
}

QByteArray QIntrinsic::getUid() const { return uid_bytes(m_node->uid); }

void QIntrinsic::setProjection(optic::QProjection t_projection)
{
    m_node->projection = static_cast<prj_optic::Projection>(t_projection);
    Q_EMIT projectionChanged(false);
}

void QIntrinsic::setFov(const optic::QFieldOfView& t_fov)
{
    m_node->fov.value = t_fov.value;
    m_node->fov.ratio = t_fov.ratio;
    // The node's own flag decides the kind of change: a dynamic field of view asks for a value
    // refresh, a static one for a rebuild.
    Q_EMIT fovChanged(m_node->fov.dynamic);
}

void QIntrinsic::setDistortion(const QVariant& t_distortion)
{
    // Without this test value() would yield a default-constructed lens and overwrite the stored
    // one.
    if (!t_distortion.canConvert<optic::distortion::QPanotools>())
        return;
    const prj_optic::distortion::Panotools panotools = t_distortion.value<optic::distortion::QPanotools>();
    m_node->distortion = prj_optic::Distortion(panotools);
    Q_EMIT distortionChanged(false);
}

void QIntrinsic::setOffset(const image::QOffset& t_offset)
{
    m_node->offset = t_offset;
    // Sent as false even for a dynamic offset, since the flag itself may just have changed.
    Q_EMIT offsetChanged(false);
}

void QIntrinsic::setShear(const image::QShear& t_shear)
{
    m_node->shear = t_shear;
    Q_EMIT shearChanged(false);
}

void QIntrinsic::setMetadata(const QVariant& t_metadata)
{
    if (!t_metadata.canConvert<metadata::QIntrinsic>())
        return;
    const auto value = t_metadata.value<metadata::QIntrinsic>();
    // Metadata is optional in the node and is created at the first write.
    if (!m_node->metadata)
        m_node->metadata.emplace();
    m_node->metadata->name = value.name;
    m_node->metadata->description = value.description;
    Q_EMIT metadataChanged();
}

void QIntrinsic::emitInstrinsicChanged(bool t_dynamic) { Q_EMIT changed(t_dynamic); }

} // namespace tavin::prj::qt::model
