/*
 * Keeps each link's object pointer and the view node's matching pointer in step, and funnels the
 * change signals of both sides into one. A constructor fills all three links and then calls
 * connectLinks, which needs every pointer set. After that, a setter or the loss of a linked object
 * swaps the link and emits that link's own signal with false. `changed` follows through
 * emitViewChanged, so no method here emits it directly.
 */
#include "tavin/prj/qt/model/q_view.h"

#include <utility>

#include "tavin/core/exception.h"
#include "tavin/prj/qt/model/detail/link.h"
#include "tavin/prj/qt/model/uid_bytes.h"

namespace tavin::prj::qt::model {

QView::QView(std::shared_ptr<node_type> t_node, QObject* parent) : QObject(parent), m_node(std::move(t_node))
{
    // All links are tested first, so a missing one throws before any object is made.
    if (!m_node || !m_node->camera || !m_node->intrinsic || !m_node->extrinsic)
        throw Invalid_pointer();
    m_camera = new QCamera(m_node->camera, this);
    m_intrinsic = new QIntrinsic(m_node->intrinsic, this);
    m_extrinsic = new QExtrinsic(m_node->extrinsic, this);
    connectLinks();
}

QView::QView(std::shared_ptr<node_type> t_node, QSetup::Object_factory& t_factory)
    : QObject(t_factory.owner()), m_node(std::move(t_node))
{
    // Tested before the factory is asked, so a view with an empty link neither rewrites its node
    // nor adds objects to the setup's lists.
    if (!m_node || !m_node->camera || !m_node->intrinsic || !m_node->extrinsic)
        throw Invalid_pointer();
    // An equal node found in the lists stands for the node's own: the node
    // links what the objects show and edit.
    m_camera = t_factory.get_camera(m_node->camera);
    // If the list holds a camera equal to this one but in another node, the view node drops its
    // own for the listed one.
    m_node->camera = m_camera->getModel();
    m_intrinsic = t_factory.get_intrinsic(m_node->intrinsic);
    m_node->intrinsic = m_intrinsic->getModel();
    m_extrinsic = t_factory.get_extrinsic(m_node->extrinsic);
    m_node->extrinsic = m_extrinsic->getModel();
    connectLinks();
}

void QView::connectLinks()
{
    connect(m_intrinsic, &QIntrinsic::changed, this, &QView::emitViewChanged);
    connect(m_extrinsic, &QExtrinsic::changed, this, &QView::emitViewChanged);
    connect(m_camera, &QCamera::changed, this, &QView::emitViewChanged);
    connect(m_camera, &QObject::destroyed, this, &QView::linkDestroyed);
    connect(m_intrinsic, &QObject::destroyed, this, &QView::linkDestroyed);
    connect(m_extrinsic, &QObject::destroyed, this, &QView::linkDestroyed);
    // The view's own signals take the same path, so a setter emits one signal and `changed`
    // follows with the same flag.
    connect(this, &QView::intrinsicChanged, this, &QView::emitViewChanged);
    connect(this, &QView::extrinsicChanged, this, &QView::emitViewChanged);
    connect(this, &QView::cameraChanged, this, &QView::emitViewChanged);
    connect(this, &QView::imageplaneChanged, this, &QView::emitViewChanged);
}

QView::QView(QObject* parent) : QView(std::make_shared<node_type>(), parent) {}

QView::~QView() = default;

QView::qplane_type QView::getImageplane() const { return qplane_type(m_node->image_plane); }

QByteArray QView::getUid() const { return uid_bytes(m_node->uid); }

void QView::setImageplane(const image::QPlane& t_plane)
{
    // Signals even when the rectangle is unchanged; the node's dynamic flag chooses between
    // refresh and rebuild.
    t_plane.assign_rectangle_to(m_node->image_plane);
    Q_EMIT imageplaneChanged(m_node->image_plane.dynamic);
}

void QView::setExtrinsic(QExtrinsic* t_extrinsic)
{
    // Silent when replace_link reports no change.
    if (detail::replace_link(this, m_extrinsic, t_extrinsic, m_node->extrinsic, &QView::emitViewChanged,
                             &QView::linkDestroyed))
        Q_EMIT extrinsicChanged(false);
}

void QView::setCamera(QCamera* t_camera)
{
    if (detail::replace_link(this, m_camera, t_camera, m_node->camera, &QView::emitViewChanged,
                             &QView::linkDestroyed))
        Q_EMIT cameraChanged(false);
}

void QView::setIntrinsic(QIntrinsic* t_intrinsic)
{
    if (detail::replace_link(this, m_intrinsic, t_intrinsic, m_node->intrinsic, &QView::emitViewChanged,
                             &QView::linkDestroyed))
        Q_EMIT intrinsicChanged(false);
}

void QView::emitViewChanged(bool t_dynamic) { Q_EMIT changed(t_dynamic); }

void QView::linkDestroyed(QObject* object)
{
    // The signal comes from ~QObject, when the derived part is already gone, so the pointer serves
    // only for its address. The fallback must precede the signal, or a listener calling the getter
    // would receive the dead object.
    if (object == m_camera) {
        detail::fall_back(this, m_camera, m_node->camera, &QView::emitViewChanged, &QView::linkDestroyed);
        Q_EMIT cameraChanged(false);
    } else if (object == m_intrinsic) {
        detail::fall_back(this, m_intrinsic, m_node->intrinsic, &QView::emitViewChanged, &QView::linkDestroyed);
        Q_EMIT intrinsicChanged(false);
    } else if (object == m_extrinsic) {
        detail::fall_back(this, m_extrinsic, m_node->extrinsic, &QView::emitViewChanged, &QView::linkDestroyed);
        Q_EMIT extrinsicChanged(false);
    }
}

} // namespace tavin::prj::qt::model
