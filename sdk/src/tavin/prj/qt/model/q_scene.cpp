/*
 * Keeps a scene node, its list of view objects and the drawn item in step. Both constructors end
 * in construct(), which filters the views, connects them and stores the surviving nodes; later
 * additions, removals and deletions update the object list and the node set together. View changes
 * arrive at emitSceneChanged(), which records whether a rebuild is due and schedules a frame.
 * Point queries bypass the renderer and compute from the nodes directly.
 */
#include "tavin/prj/qt/model/q_scene.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QGuiApplication>
#include <QScreen>

#include <boost/uuid/uuid_io.hpp>
#include <fmt/format.h>

#include "tavin/core/exception.h"
#include "tavin/core/text.h"
#include "tavin/log/entry.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/model/metadata.h"
#include "tavin/prj/qt/model/uid_bytes.h"
#include "tavin/prj/qt/scenegraph/map_point.h"
#include "tavin/prj/qt/scenegraph/projection_math.h"
#include "tavin/prj/qt/scenegraph/q_scene_renderer.h"
#include "tavin/prj/qt/scenegraph/view_computation.h"

namespace tavin::prj::qt::model {

namespace {

const char* const channel = "tavin::prj::qt::model";

void warn(const std::string& text) { log::Entry(log::Severity::Warning).write(prefix_message(Text(channel), Text(text))); }

// A view, or its camera, with an empty link cannot be shown: it gets no
// object and no layer.
bool showable(const ::tavin::prj::model::View& view)
{
    // These links are tested first because the next test dereferences the camera.
    if (!view.camera || !view.intrinsic || !view.extrinsic) {
        warn(fmt::format("View {} is left out: its camera, intrinsic or extrinsic link is empty",
                         boost::uuids::to_string(view.uid)));
        return false;
    }
    if (!view.camera->intrinsic || !view.camera->extrinsic) {
        warn(fmt::format("View {} is left out: its camera {} has an empty intrinsic or extrinsic link",
                         boost::uuids::to_string(view.uid), boost::uuids::to_string(view.camera->uid)));
        return false;
    }
    return true;
}

} // namespace

QScene::QScene(std::shared_ptr<node_type> t_scene, QQuickItem* parent)
    : QQuickFramebufferObject(parent), scene(std::move(t_scene))
{
    // Views made here are children of the scene, unlike those from a setup's factory, which
    // several scenes may share.
    construct([this](const auto& node) { return new QView(node, this); });
}

QScene::QScene(QQuickItem* parent) : QScene(std::make_shared<node_type>(), parent) {}

QScene::QScene(std::shared_ptr<node_type> t_scene, QSetup::Object_factory& t_factory)
    : QQuickFramebufferObject(t_factory.owner()), scene(std::move(t_scene))
{
    construct([&t_factory](const auto& node) { return t_factory.get_view(node); });
}

QScene::~QScene()
{
    // ~QQuickItem leaves the parent item and emits parentChanged when this
    // is no scene any more.
    disconnect(this, &QQuickItem::parentChanged, this, &QScene::parentChangedHandler);
}

void QScene::construct(const View_source& t_views)
{
    if (!scene)
        scene = std::make_shared<node_type>();
    setFlag(ItemHasContents);
    // Resizing the item then only scales the texture; Qt does not recreate the framebuffer for it.
    setTextureFollowsItemSize(false);
    // Called by hand because the base constructor has already set the parent, before the
    // connection below could report it.
    parentChangedHandler(parentItem());
    connect(this, &QQuickItem::parentChanged, this, &QScene::parentChangedHandler);
    // A default QSize is -1 by -1, whose product is 1, so the test catches an unset size as well
    // as an empty one. Without a primary screen the size stays unset.
    if (backBufferSize.width() * backBufferSize.height() <= 1)
        if (auto* screen = QGuiApplication::primaryScreen())
            backBufferSize = screen->size();

    // The factory may hand out the object of an equal but distinct node (or
    // one object for two nodes): the scene keeps the nodes of its objects,
    // in order, each once.
    const auto nodes = scene->views;
    ::tavin::prj::model::View_set shown;
    for (const auto& node : nodes) {
        if (!node || !showable(*node))
            continue;
        QView* view = t_views(node);
        // insert() refuses a node that is already in the set, so an object returned a second time
        // is neither connected nor listed twice.
        if (!view || !shown.insert(view->getModel()))
            continue;
        connect(view, &QView::changed, this, &QScene::emitSceneChanged);
        connect(view, &QObject::destroyed, this, &QScene::viewDestroyed);
        viewList.append(view);
        Q_EMIT changed(false);
    }
    // Replaced only after the loop: if making a view throws, the node still has its full set.
    scene->views = std::move(shown);
}

QQuickFramebufferObject::Renderer* QScene::createRenderer() const
{
    // Qt calls this on the render thread while the GUI thread is blocked, and owns the returned
    // renderer. The cast is needed because the method is const while the renderer takes a mutable
    // scene.
    return new scenegraph::QSceneRenderer(const_cast<QScene*>(this));
}

QQmlListProperty<QView> QScene::getViews()
{
    return QQmlListProperty<QView>(this, nullptr, &QScene::appendView, &QScene::countViews, &QScene::viewAt,
                                   &QScene::clearViews);
}

void QScene::appendView(QView* view)
{
    // The node set is asked before the list is touched, so a second object over a listed node is
    // refused and both containers stay in step.
    if (!view || !scene->views.insert(view->getModel()))
        return;
    connect(view, &QView::changed, this, &QScene::emitSceneChanged);
    // The list holds plain pointers and does not own the view; this connection removes the entry
    // before it can dangle.
    connect(view, &QObject::destroyed, this, &QScene::viewDestroyed);
    viewList.append(view);
    Q_EMIT changed(false);
}

// A listed view deleted elsewhere (its list model, QML) leaves the scene.
void QScene::viewDestroyed(QObject* view)
{
    // Compared as a QObject: the view part is gone already.
    const auto found = std::find_if(viewList.begin(), viewList.end(),
                                    [view](const QView* listed) { return static_cast<const QObject*>(listed) == view; });
    if (found == viewList.end())
        return;
    viewList.erase(found);
    // Its node is no longer reachable through the object: rebuild the set.
    ::tavin::prj::model::View_set shown;
    for (QView* remaining : std::as_const(viewList))
        shown.insert(remaining->getModel());
    scene->views = std::move(shown);
    emitSceneChanged(false);
}

void QScene::clearViews()
{
    // The views are not deleted here. Disconnecting keeps a view that lives on from triggering
    // updates in a scene that no longer lists it.
    for (QView* view : std::as_const(viewList)) {
        disconnect(view, &QView::changed, this, &QScene::emitSceneChanged);
        disconnect(view, &QObject::destroyed, this, &QScene::viewDestroyed);
    }
    scene->views.clear();
    viewList.clear();
    // The renderer must drop its layers and view renderers.
    emitSceneChanged(false);
}

void QScene::appendView(QQmlListProperty<QView>* list, QView* view) { static_cast<QScene*>(list->object)->appendView(view); }
int QScene::countViews(QQmlListProperty<QView>* list) { return static_cast<QScene*>(list->object)->viewList.size(); }
QView* QScene::viewAt(QQmlListProperty<QView>* list, int index)
{
    const auto& views = static_cast<QScene*>(list->object)->viewList;
    // An index outside the list gives null, where QVector::at() would assert.
    return index >= 0 && index < views.size() ? views.at(index) : nullptr;
}
void QScene::clearViews(QQmlListProperty<QView>* list) { static_cast<QScene*>(list->object)->clearViews(); }

QVariant QScene::getMetadata() const
{
    if (!scene->metadata)
        return {};
    return QVariant::fromValue(metadata::QScene(*scene->metadata));
}

void QScene::setMetadata(const QVariant& t_metadata)
{
    if (!t_metadata.canConvert<metadata::QScene>())
        return;
    const auto value = t_metadata.value<metadata::QScene>();
    // Metadata may be absent until the first write. Only name and description are taken over from
    // the value.
    if (!scene->metadata)
        scene->metadata.emplace();
    scene->metadata->name = value.name;
    scene->metadata->description = value.description;
    Q_EMIT metadataChanged();
}

double QScene::getAspectRatio() const { return scene->aspect_ratio; }

void QScene::setAspectRatio(double ratio)
{
    scene->aspect_ratio = ratio;
    Q_EMIT aspectRatioChanged();
}

QByteArray QScene::getUid() const { return uid_bytes(scene->uid); }

void QScene::setBackBufferSize(QSize t_size)
{
    // Takes the same steps as emitSceneChanged(false), so the next frame is prepared as a rebuild
    // with the new size.
    backBufferSize = t_size;
    needsRebuild = true;
    update();
    Q_EMIT changed(false);
}

void QScene::emitSceneChanged(bool t_dynamic)
{
    // The flag is only ever raised here, never lowered: a static change followed by a dynamic one
    // before the next frame still leaves a rebuild pending.
    if (!t_dynamic)
        needsRebuild = true;
    update();
    Q_EMIT changed(t_dynamic);
}

void QScene::parentChangedHandler(QQuickItem* t_parent)
{
    // The old parent must be released first, or its resizing would go on calling the handlers. The
    // guarded pointer is null if that parent has been destroyed, and Qt has then dropped the
    // connections itself.
    if (m_parentItem) {
        disconnect(m_parentItem, &QQuickItem::widthChanged, this, &QScene::parentWidthChangedHandler);
        disconnect(m_parentItem, &QQuickItem::heightChanged, this, &QScene::parentHeightChangedHandler);
    }
    m_parentItem = t_parent;
    if (!t_parent)
        return;
    connect(t_parent, &QQuickItem::widthChanged, this, &QScene::parentWidthChangedHandler);
    connect(t_parent, &QQuickItem::heightChanged, this, &QScene::parentHeightChangedHandler);
    // The signals report later changes only, so the present size is copied at once. Without a
    // parent the item keeps its last size.
    setWidth(t_parent->width());
    setHeight(t_parent->height());
}

void QScene::parentWidthChangedHandler()
{
    // Reads the current parent instead of a passed value; there may be none.
    if (auto* parent = parentItem())
        setWidth(parent->width());
}

void QScene::parentHeightChangedHandler()
{
    if (auto* parent = parentItem())
        setHeight(parent->height());
}

QVector2D QScene::pointToSpherical(double x, double y) const
{
    // Maps item pixels to the range -1 to 1 on both axes: on an item 800 wide, x = 200 becomes 200
    // / 800 * 2 - 1 = -0.5, and the middle becomes 0.
    return pointToSphericalNormalized(x / width() * 2 - 1, y / height() * 2 - 1);
}
QVector2D QScene::pointToSpherical(QPointF point) const { return pointToSpherical(point.x(), point.y()); }
QVector2D QScene::pointToSpherical(QPoint point) const { return pointToSpherical(double(point.x()), double(point.y())); }
QVector2D QScene::pointToSphericalNormalized(QPointF point) const
{
    return pointToSphericalNormalized(point.x(), point.y());
}
QVector2D QScene::pointToSphericalNormalized(QPoint point) const
{
    return pointToSphericalNormalized(double(point.x()), double(point.y()));
}

QVector2D QScene::pointToSphericalNormalized(double x, double y) const
{
    using namespace scenegraph;
    // 180 divided by pi, to turn radians into degrees.
    constexpr double degrees = 57.29577951308232;
    // Scene y grows downwards on the item and upwards in the chain, for
    // every projection.
    const Vec3 point{static_cast<float>(x), static_cast<float>(-static_cast<double>(static_cast<float>(y))), 0.0f};
    // The first view that yields a direction wins. Where views overlap, the order is that of
    // by_address(), not that of the object list.
    for (const auto* node : scene->views.by_address()) {
        if (!node || !node->intrinsic || node->intrinsic->projection == ::tavin::prj::model::optic::Projection::NONE)
            continue;
        if (!node->extrinsic)
            continue;
        // The camera is removed from a copy, so the shared node keeps its link. The copy is
        // shallow: intrinsic and extrinsic are still the shared ones and must not be modified
        // here.
        auto copy = *node;
        copy.camera.reset();
        const Vec3 r = spherical(map_point(build_view(copy, Flavour::point_mapping), point));
        // A NaN in any component means this view gives no direction for the point, and the next
        // one is tried.
        if (std::isnan(r[0]) || std::isnan(r[1]) || std::isnan(r[2]))
            continue;
        // The third component is dropped; an angle of 1.5708 in the first becomes about 90.
        return QVector2D(static_cast<float>(r[0] * degrees), static_cast<float>(r[1] * degrees));
    }
    // Also the answer when no view takes the point, so zero angles alone do not show that one was
    // hit.
    return {0, 0};
}

} // namespace tavin::prj::qt::model
