/*
 * Wraps a shared camera node for QML: getters convert from the node on each call, and setters
 * write to the node first and signal afterwards. The linked extrinsic and intrinsic exist twice,
 * as an object pointer here and as a node pointer in the camera node, and both must change
 * together. The constructors fill both links before connecting them. Later replacements and
 * destroyed links go through the shared helpers, which keep the pair in step and renew the
 * connections.
 */
#include "tavin/prj/qt/model/q_camera.h"

#include <utility>

#include "tavin/core/exception.h"
#include "tavin/prj/qt/model/detail/link.h"
#include "tavin/prj/qt/model/metadata.h"
#include "tavin/prj/qt/model/uid_bytes.h"

namespace tavin::prj::qt::model {

QCamera::QCamera(std::shared_ptr<node_type> t_node, QObject* parent) : QObject(parent), m_node(std::move(t_node))
{
    if (!m_node || !m_node->extrinsic || !m_node->intrinsic)
        throw Invalid_pointer();
    m_extrinsic = new QExtrinsic(m_node->extrinsic, this);
    m_intrinsic = new QIntrinsic(m_node->intrinsic, this);
    connectLinks();
}

QCamera::QCamera(std::shared_ptr<node_type> t_node, QSetup::Object_factory& t_factory)
    : QObject(t_factory.owner()), m_node(std::move(t_node))
{
    if (!m_node || !m_node->extrinsic || !m_node->intrinsic)
        throw Invalid_pointer();
    // As for a view: the node links the listed objects' nodes.
    m_extrinsic = t_factory.get_extrinsic(m_node->extrinsic);
    // The factory may answer with an object listed for an equal node rather than this very one.
    // Taking over that object's node keeps edits made through the object visible in this camera's
    // node.
    m_node->extrinsic = m_extrinsic->getModel();
    m_intrinsic = t_factory.get_intrinsic(m_node->intrinsic);
    m_node->intrinsic = m_intrinsic->getModel();
    connectLinks();
}

void QCamera::connectLinks()
{
    connect(m_intrinsic, &QIntrinsic::changed, this, &QCamera::emitCameraChanged);
    connect(m_extrinsic, &QExtrinsic::changed, this, &QCamera::emitCameraChanged);
    connect(m_intrinsic, &QObject::destroyed, this, &QCamera::linkDestroyed);
    connect(m_extrinsic, &QObject::destroyed, this, &QCamera::linkDestroyed);
    // The camera's own property signals feed `changed` too, so a setter emits just its specific
    // signal and `changed` follows with the same flag.
    connect(this, &QCamera::imageplaneChanged, this, &QCamera::emitCameraChanged);
    connect(this, &QCamera::extrinsicChanged, this, &QCamera::emitCameraChanged);
    connect(this, &QCamera::intrinsicChanged, this, &QCamera::emitCameraChanged);
}

QCamera::QCamera(QObject* parent) : QCamera(std::make_shared<node_type>(), parent) {}

QCamera::~QCamera() = default;

QString QCamera::getSourceQuery() const
{
    if (!m_node->imagery)
        return {};
    // The pointer form of boost::get yields null when the content holds another alternative, where
    // the reference form would throw.
    if (const auto* external = boost::get<::tavin::prj::model::imagery::Extern>(&m_node->imagery->content))
        return QString::fromStdString(external->uri);
    return {};
}

QCamera::qplane_type QCamera::getImageplane() const { return qplane_type(m_node->image_plane); }

QVariant QCamera::getMetadata() const
{
    if (!m_node->metadata)
        return {};
    return QVariant::fromValue(metadata::QCamera(*m_node->metadata));
}

QByteArray QCamera::getUid() const { return uid_bytes(m_node->uid); }

void QCamera::setMetadata(const QVariant& t_metadata)
{
    if (!t_metadata.canConvert<metadata::QCamera>())
        return;
    const auto value = t_metadata.value<metadata::QCamera>();
    if (!m_node->metadata)
        m_node->metadata.emplace();
    m_node->metadata->name = value.name;
    m_node->metadata->description = value.description;
    // This signal is not wired to `changed`, so renaming a camera asks for neither a rebuild nor a
    // refresh.
    Q_EMIT metadataChanged();
}

void QCamera::setImageplane(const image::QPlane& t_plane)
{
    t_plane.assign_rectangle_to(m_node->image_plane);
    Q_EMIT imageplaneChanged(m_node->image_plane.dynamic);
}

void QCamera::setExtrinsic(QExtrinsic* t_extrinsic)
{
    // Both links already point at the new extrinsic when the signal goes out, so receivers read a
    // matching pair. The old object has been disconnected by then, so its later deletion does not
    // reach linkDestroyed.
    if (detail::replace_link(this, m_extrinsic, t_extrinsic, m_node->extrinsic, &QCamera::emitCameraChanged,
                             &QCamera::linkDestroyed))
        Q_EMIT extrinsicChanged(false);
}

void QCamera::setIntrinsic(QIntrinsic* t_intrinsic)
{
    if (detail::replace_link(this, m_intrinsic, t_intrinsic, m_node->intrinsic, &QCamera::emitCameraChanged,
                             &QCamera::linkDestroyed))
        Q_EMIT intrinsicChanged(false);
}

void QCamera::setSource(QQuickItem* t_source)
{
    if (!t_source || t_source == m_source)
        return;
    m_source = t_source;
    // A direct connection clears the pointer while the item is being destroyed; a queued one would
    // leave it dangling until the event loop ran.
    connect(t_source, &QObject::destroyed, this, &QCamera::cameraDestroyed, Qt::DirectConnection);
    Q_EMIT changed(false);
}

void QCamera::emitCameraChanged(bool t_dynamic) { Q_EMIT changed(t_dynamic); }

void QCamera::cameraDestroyed(QObject* source)
{
    // A replaced source stays connected, so its destruction may arrive here while another item is
    // current and must not clear that one.
    if (source == m_source)
        m_source = nullptr;
}

void QCamera::linkDestroyed(QObject* object)
{
    // The object is already inside its QObject destructor, so it is compared by address and not
    // used as an extrinsic or intrinsic. The fallback replaces the pointer before the signal lets
    // others read it.
    if (object == m_extrinsic) {
        detail::fall_back(this, m_extrinsic, m_node->extrinsic, &QCamera::emitCameraChanged, &QCamera::linkDestroyed);
        Q_EMIT extrinsicChanged(false);
    } else if (object == m_intrinsic) {
        detail::fall_back(this, m_intrinsic, m_node->intrinsic, &QCamera::emitCameraChanged, &QCamera::linkDestroyed);
        Q_EMIT intrinsicChanged(false);
    }
}

} // namespace tavin::prj::qt::model
