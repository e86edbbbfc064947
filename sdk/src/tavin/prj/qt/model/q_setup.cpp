/*
 * Turns a projection setup into QML objects, held in five lists that belong to the setup item.
 * createScenes() builds one scene item per scene, and each item asks the factory for its views;
 * the factory returns a listed object for an equal node or makes and lists a new one, so equal
 * nodes share an object across scenes. initialize() swaps in a converted message, empties the
 * lists and runs the same path again. The factory therefore needs its owner and lists before the
 * first scene is built.
 */
#include "tavin/prj/qt/model/q_setup.h"

#include <exception>
#include <utility>

#include <QQmlEngine>

#include "tavin/core/exception.h"
#include "tavin/core/text.h"
#include "tavin/log/entry.h"
#include "tavin/pb/projection/Setup.pb.h"
#include "tavin/prj/model/indexed_setup.h"
#include "tavin/prj/qt/model/metadata.h"
#include "tavin/prj/qt/model/node_equality.h"
#include "tavin/prj/qt/model/object_list_models.h"

namespace tavin::prj::qt::model {

namespace {

const char* const channel = "tavin::prj::qt::model";

// One overload per node type, so that find_or_make() can compare nodes without knowing their type.
// Views use their own operator, the others equal_nodes().
bool equal(const ::tavin::prj::model::View& a, const ::tavin::prj::model::View& b) { return a == b; }
bool equal(const ::tavin::prj::model::Camera& a, const ::tavin::prj::model::Camera& b) { return equal_nodes(a, b); }
bool equal(const ::tavin::prj::model::Intrinsic& a, const ::tavin::prj::model::Intrinsic& b)
{
    return equal_nodes(a, b);
}
bool equal(const ::tavin::prj::model::Extrinsic& a, const ::tavin::prj::model::Extrinsic& b)
{
    return equal_nodes(a, b);
}

// The listed object of an equal node, else the one `make` constructs,
// appended after its constructor has listed what it obtained itself.
template <typename Object, typename Node, typename Make>
Object* find_or_make(const QSetup::List_model<Object>& list, const std::shared_ptr<Node>& node, Make make)
{
    check_pointer(node);
    const auto model = list.model; // kept for the call: QML may clear the list meanwhile
    for (int row = 0; row < model->size(); ++row) {
        auto* object = static_cast<Object*>(model->get(row));
        // Equality decides, not identity: the object returned may stand over a different node than
        // the one passed in, so callers should go on with its getModel().
        if (object && object->getModel() && equal(*object->getModel(), *node))
            return object;
    }
    Object* object = make();
    // Set before the append makes the object reachable from QML, so that the JavaScript garbage
    // collector does not claim it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    model->append(object);
    return object;
}

template <typename T>
QSetup::List_model<T> make_list(QSetup* setup)
{
    // The list is a child of the setup and also held by a shared pointer. The pointer has to let
    // go first, as ~QSetup does; if the child went with its parent, the pointer would delete it a
    // second time.
    QSharedPointer<ext0::qt::QQmlObjectListModel<T>> model(
        new ext0::qt::QQmlObjectListModel<T>(setup, QByteArray(), QByteArrayLiteral("uid")));
    return {setup, model};
}

} // namespace

QView* QSetup::Object_factory::get_view(const std::shared_ptr<::tavin::prj::model::View>& node)
{
    // The view receives the factory itself, so what it needs in turn can come from the same lists.
    return find_or_make(m_models.views, node, [&] { return new QView(node, *this); });
}

QCamera* QSetup::Object_factory::get_camera(const std::shared_ptr<::tavin::prj::model::Camera>& node)
{
    return find_or_make(m_models.cameras, node, [&] { return new QCamera(node, *this); });
}

QIntrinsic* QSetup::Object_factory::get_intrinsic(const std::shared_ptr<::tavin::prj::model::Intrinsic>& node)
{
    // An intrinsic is given only the owner as parent, as it obtains no further objects.
    return find_or_make(m_models.intrinsics, node, [&] { return new QIntrinsic(node, m_owner); });
}

QExtrinsic* QSetup::Object_factory::get_extrinsic(const std::shared_ptr<::tavin::prj::model::Extrinsic>& node)
{
    return find_or_make(m_models.extrinsics, node, [&] { return new QExtrinsic(node, m_owner); });
}

QSetup::QSetup(const std::shared_ptr<::tavin::prj::model::Setup>& setup, QQuickItem* parent)
    : QQuickItem(parent), m_setup(check_pointer(setup))
{
    // Owner and lists come before createScenes(), because the scene constructor uses both straight
    // away.
    m_factory.m_owner = this;
    m_factory.m_models.scenes = make_list<QScene>(this);
    m_factory.m_models.views = make_list<QView>(this);
    m_factory.m_models.cameras = make_list<QCamera>(this);
    m_factory.m_models.intrinsics = make_list<QIntrinsic>(this);
    m_factory.m_models.extrinsics = make_list<QExtrinsic>(this);
    createScenes();
}

QSetup::~QSetup()
{
    // Lists first, newest first; the node objects still parented here go
    // with the item base.
    auto& models = m_factory.m_models;
    models.extrinsics.model.reset();
    models.intrinsics.model.reset();
    models.cameras.model.reset();
    models.views.model.reset();
    models.scenes.model.reset();
    m_setup.reset();
}

void QSetup::createScenes()
{
    for (const auto& scene : m_setup->scenes) {
        // The item edits its own copy of the scene; the view nodes stay shared.
        auto copy = std::make_shared<::tavin::prj::model::Scene>(scene);
        // The constructor makes the setup the parent item through the factory's owner, and fills
        // the view list on the way.
        auto* item = new QScene(std::move(copy), m_factory);
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
        m_factory.m_models.scenes.model->append(item);
    }
}

void QSetup::initialize(const tavin::pb::projection::Setup& setup)
{
    std::shared_ptr<::tavin::prj::model::Setup> next;
    try {
        // Converted into a local first: if this throws, the current setup, its objects and the
        // lists are untouched and no signal is sent.
        next = std::make_shared<::tavin::prj::model::Setup>(::tavin::prj::model::Indexed_setup().create_setup(setup));
    } catch (const std::exception& e) {
        log::Entry(log::Severity::Error)
            .write(prefix_message(Text(channel), Text("The projection setup could not be converted and stays as it was: " +
                                                      std::string(e.what()))));
        return;
    }
    m_setup = std::move(next);
    auto& models = m_factory.m_models;
    // The lists are emptied, not replaced, so QML bound to them keeps valid models. This must
    // precede createScenes(), or the factory would find old objects with equal nodes and hand them
    // out again.
    models.scenes.model->clear();
    models.views.model->clear();
    models.cameras.model->clear();
    models.intrinsics.model->clear();
    models.extrinsics.model->clear();
    try {
        // The former objects have left the lists by now, so a failure cannot restore them: scenes
        // finished before the exception stay listed, and both signals below are still sent.
        createScenes();
    } catch (const std::exception& e) {
        log::Entry(log::Severity::Error)
            .write(prefix_message(Text(channel), Text("The projection setup is shown in part: " + std::string(e.what()))));
    }
    // The metadata property reads the new setup's now.
    Q_EMIT metadataChanged();
    Q_EMIT initialized();
}

// This and the next four getters lend a plain pointer that the setup keeps owning; it stays the
// same across initialize().
ext0::qt::QQmlObjectListModelBase* QSetup::getScenes() const { return m_factory.m_models.scenes.model.data(); }
ext0::qt::QQmlObjectListModelBase* QSetup::getViews() const { return m_factory.m_models.views.model.data(); }
ext0::qt::QQmlObjectListModelBase* QSetup::getCameras() const { return m_factory.m_models.cameras.model.data(); }
ext0::qt::QQmlObjectListModelBase* QSetup::getIntrinsics() const { return m_factory.m_models.intrinsics.model.data(); }
ext0::qt::QQmlObjectListModelBase* QSetup::getExtrinsics() const { return m_factory.m_models.extrinsics.model.data(); }

QVariant QSetup::getMetadata() const
{
    if (!m_setup->metadata)
        return {};
    return QVariant::fromValue(metadata::QSetup(*m_setup->metadata));
}

void QSetup::setMetadata(QVariant t_metadata)
{
    // An unconvertible value is ignored; converting it anyway would replace the metadata with
    // defaults.
    if (!t_metadata.canConvert<metadata::QSetup>())
        return;
    const auto value = qvariant_cast<metadata::QSetup>(t_metadata);
    // Copies the whole metadata base part of the value, creating the node's metadata if there was
    // none.
    m_setup->metadata = static_cast<const ::tavin::prj::model::Setup_metadata&>(value);
    Q_EMIT metadataChanged();
}

} // namespace tavin::prj::qt::model
