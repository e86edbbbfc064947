// The setup object: one QML object per distinct node its scenes reach, in
// order of first reference; replacing the content from a protobuf setup;
// the metadata property.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <boost/uuid/uuid_io.hpp>
#include <gmock/gmock.h>

#include "support/log_capture.h"
#include "tavin/pb/projection/Setup.pb.h"
#include "tavin/prj/model/setup.h"
#include "tavin/prj/qt/model/metadata.h"
#include "tavin/prj/qt/model/q_camera.h"
#include "tavin/prj/qt/model/q_extrinsic.h"
#include "tavin/prj/qt/model/q_intrinsic.h"
#include "tavin/prj/qt/model/q_scene.h"
#include "tavin/prj/qt/model/q_setup.h"
#include "tavin/prj/qt/model/q_view.h"

namespace {

namespace node = tavin::prj::model;
namespace qm = tavin::prj::qt::model;
using List = tavin::ext0::qt::QQmlObjectListModelBase;

// A view with its own camera, lenses and poses (all uids non-nil).
std::shared_ptr<node::View> view() { return std::make_shared<node::View>(); }

// The copy is shallow: it points to the same camera, intrinsic and extrinsic as links and carries
// the same image plane. Only the uid is replaced, so two such copies differ in nothing but their
// address.
std::shared_ptr<node::View> nil_view(const std::shared_ptr<node::View>& links)
{
    auto v = std::make_shared<node::View>(*links);
    v->uid = node::generate_uid(true);
    return v;
}

// The outer list holds scenes, the inner ones their views. Scenes go into the setup by value but
// hold shared pointers, so {{v}, {v}} makes two scenes that refer to one view node.
std::shared_ptr<node::Setup> setup_of(std::vector<std::vector<std::shared_ptr<node::View>>> scenes)
{
    auto setup = std::make_shared<node::Setup>();
    for (auto& views : scenes) {
        node::Scene scene;
        for (auto& v : views)
            scene.views.insert(v);
        setup->scenes.insert(scene);
    }
    return setup;
}

std::vector<QObject*> rows(const List* list)
{
    std::vector<QObject*> result;
    for (int i = 0; i < list->count(); ++i)
        result.push_back(list->get(i));
    return result;
}

// Gives an empty vector when the object is not a scene, so a wrong row shows up as a failed
// element match and not as a null dereference.
std::vector<qm::QView*> scene_views(QObject* scene)
{
    auto* item = qobject_cast<qm::QScene*>(scene);
    std::vector<qm::QView*> result;
    if (!item)
        return result;
    auto views = item->getViews();
    for (int i = 0; i < item->viewCount(); ++i)
        result.push_back(views.at(&views, i));
    return result;
}

// Null when the object is of another type, which lets callers compare with the expected node
// directly: a wrong row fails the comparison instead of crashing.
template <typename T>
std::shared_ptr<typename T::node_type> model_of(QObject* object)
{
    auto* typed = qobject_cast<T*>(object);
    return typed ? typed->getModel() : nullptr;
}

struct Counts {
    int scenes, views, cameras, intrinsics, extrinsics;
};

// The braces fill Counts by position, so this order, that of the struct's fields and that of the
// expected values in the tables have to stay the same.
Counts counts(const qm::QSetup& setup)
{
    return {setup.getScenes()->count(), setup.getViews()->count(), setup.getCameras()->count(),
            setup.getIntrinsics()->count(), setup.getExtrinsics()->count()};
}

void expect_counts(const qm::QSetup& setup, Counts expected)
{
    const Counts got = counts(setup);
    EXPECT_EQ(got.scenes, expected.scenes);
    EXPECT_EQ(got.views, expected.views);
    EXPECT_EQ(got.cameras, expected.cameras);
    EXPECT_EQ(got.intrinsics, expected.intrinsics);
    EXPECT_EQ(got.extrinsics, expected.extrinsics);
}

// Each row builds a setup, wraps it and compares the number of objects per kind. A lone view made
// by view() gives one camera and two intrinsics and extrinsics, one of each from the camera and
// one from the view; sharing lowers these numbers. The setup is a function, so a row's nodes are
// made only when its turn comes, and a null check means that the counts are enough.
TEST(QSetup, OneObjectPerDistinctNode)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<node::Setup>()> setup;
        Counts expected;
        // Extra checks on the setup object.
        std::function<void(qm::QSetup&)> check;
    };
    auto both_scenes_show_the_one_view = [](qm::QSetup& s) {
        // The ASSERT leaves this lambda before the rows are read if a scene is missing; the loop
        // then goes on with the next case.
        ASSERT_EQ(s.getScenes()->count(), 2);
        QObject* only = s.getViews()->get(0);
        EXPECT_THAT(scene_views(s.getScenes()->get(0)), testing::ElementsAre(only));
        EXPECT_THAT(scene_views(s.getScenes()->get(1)), testing::ElementsAre(only));
    };
    const Case cases[] = {
        {"two scenes share a view node",
         [] {
             auto v = view();
             return setup_of({{v}, {v}});
         },
         {2, 1, 1, 2, 2}, both_scenes_show_the_one_view},
        {"two view nodes with one non-nil uid",
         [] {
             auto a = view();
             auto b = std::make_shared<node::View>(); // own links: only the uid matches
             // The equal uid decides although all links differ. The second scene shows the object
             // made for a, and b's own camera, lenses and poses get none, so there are two
             // intrinsics and not four.
             b->uid = a->uid;
             return setup_of({{a}, {b}});
         },
         {2, 1, 1, 2, 2}, both_scenes_show_the_one_view},
        {"nil uids, same links and plane",
         [] {
             auto a = view();
             // Nil uids cannot identify a node, so the members decide: same link pointers and an
             // equal plane make these two copies one view.
             return setup_of({{nil_view(a), nil_view(a)}});
         },
         {1, 1, 1, 2, 2}, nullptr},
        {"nil uids, one plane value differs",
         [] {
             auto a = view();
             auto b = nil_view(a);
             // One differing plane value keeps the views apart, yet both still point to a's
             // camera, intrinsic and extrinsic, so only the view count rises to two.
             b->image_plane.width = 0.5;
             return setup_of({{nil_view(a), b}});
         },
         {1, 2, 1, 2, 2}, nullptr},
        {"a nil uid matches a non-nil one on equal members",
         [] {
             auto a = view();
             return setup_of({{a, nil_view(a)}});
         },
         {1, 1, 1, 2, 2}, nullptr},
        {"a camera of two views; an intrinsic of a camera and a view",
         [] {
             auto a = view(), b = view();
             // From here b's original camera is unreachable, along with its lens and pose. What
             // remains is one camera, two intrinsics (the one a shares with the camera, and b's)
             // and three extrinsics (the camera's, a's and b's).
             b->camera = a->camera;
             a->intrinsic = a->camera->intrinsic;
             return setup_of({{a, b}});
         },
         {1, 2, 1, 2, 3},
         [](qm::QSetup& s) {
             auto views = rows(s.getViews());
             ASSERT_EQ(views.size(), 2u);
             // Rows follow first reference, so row 0 must be the view whose intrinsic is also its
             // camera's; the second comparison below would fail for the other view.
             auto* a = qobject_cast<qm::QView*>(views[0]);
             auto* b = qobject_cast<qm::QView*>(views[1]);
             EXPECT_EQ(a->getCamera(), b->getCamera());
             EXPECT_EQ(a->getIntrinsic(), a->getCamera()->getIntrinsic());
             // Shared objects belong to the setup, not to a view.
             EXPECT_EQ(a->getCamera()->parent(), &s);
             EXPECT_EQ(a->getIntrinsic()->parent(), &s);
         }},
        {"rows in order of first reference",
         [] { return setup_of({{view()}}); },
         {1, 1, 1, 2, 2},
         [](qm::QSetup& s) {
             // The view is fetched through the list and its node through the object, as the test
             // keeps no pointer to the node that the row's setup function made.
             auto* v = qobject_cast<qm::QView*>(s.getViews()->get(0));
             ASSERT_TRUE(v);
             const auto& n = v->getModel();
             // Camera's extrinsic E1, intrinsic I1, then the view's I2, E2.
             EXPECT_EQ(model_of<qm::QExtrinsic>(s.getExtrinsics()->get(0)), n->camera->extrinsic);
             EXPECT_EQ(model_of<qm::QExtrinsic>(s.getExtrinsics()->get(1)), n->extrinsic);
             EXPECT_EQ(model_of<qm::QIntrinsic>(s.getIntrinsics()->get(0)), n->camera->intrinsic);
             EXPECT_EQ(model_of<qm::QIntrinsic>(s.getIntrinsics()->get(1)), n->intrinsic);
             EXPECT_EQ(model_of<qm::QCamera>(s.getCameras()->get(0)), n->camera);
             EXPECT_EQ(s.getScenes()->get(0)->parent(), &s);
             // A scene is a visual item and needs both: the QObject parent owns it, the parent
             // item places it in the visual tree.
             EXPECT_EQ(qobject_cast<QQuickItem*>(s.getScenes()->get(0))->parentItem(), &s);
             // Found by uid, as the list model keys it.
             EXPECT_EQ(s.getViews()->get(QString::fromLatin1(v->getUid().toHex())), v);
         }},
        {"empty links: no object, no crash",
         [] {
             // The incomplete views are skipped whole. The first still has an intrinsic and an
             // extrinsic, but they get no objects either, so the counts are those of the third
             // view alone.
             auto no_camera = view();
             no_camera->camera.reset();
             auto camera_without_pose = view();
             camera_without_pose->camera->extrinsic.reset();
             return setup_of({{no_camera, camera_without_pose, view()}});
         },
         {1, 1, 1, 2, 2}, nullptr},
        {"no scenes", [] { return std::make_shared<node::Setup>(); }, {0, 0, 0, 0, 0}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setup object lives for one pass of the loop, so no objects carry over from one case
        // to the next.
        qm::QSetup setup(c.setup(), nullptr);
        expect_counts(setup, c.expected);
        if (c.check)
            c.check(setup);
    }
}

// Edits through a shared object reach every view that shows it; a scene's
// own fields stay in the scene item's copy.
TEST(QSetup, SharedObjectsEditTheSharedNodes)
{
    auto a = view(), b = view();
    b->camera = a->camera;
    auto model = setup_of({{a, b}});
    qm::QSetup setup(model, nullptr);
    auto* camera = qobject_cast<qm::QCamera*>(setup.getCameras()->get(0));
    auto* scene = qobject_cast<qm::QScene*>(setup.getScenes()->get(0));
    // Watches the scene, not the camera: the edit has to travel from the camera through each view
    // that holds it up to the scene, which is why one call counts twice.
    QSignalSpy changed(scene, &qm::QScene::changed);
    camera->setImageplane(qm::image::QPlane({false, 0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(changed.count(), 2); // through both views
    EXPECT_EQ(a->camera->image_plane.x, 0.1);
    scene->setAspectRatio(2);
    // The scene item edits its own copy, so the model passed in keeps its ratio of 1.0, whereas
    // the plane set above did reach the shared camera node.
    EXPECT_EQ(model->scenes.begin()->aspect_ratio, 1.0);

    // A view that QML deletes from its list leaves the scene.
    setup.getViews()->remove(0);
    // No event loop runs in the test, so the pending deletion has to be delivered by hand; the
    // scene drops the view from its list and its node once the object is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(scene->viewCount(), 1);
    EXPECT_EQ(scene->getModel()->views.size(), 1u);
}

// Builds a setup message in which nodes refer to each other by uid. The first camera and view
// share one intrinsic and one extrinsic. with_unreached adds a second complete chain that is not
// listed in a scene; without with_scene even the first chain is unreached.
tavin::pb::projection::Setup message(const std::string& name, bool with_scene, bool with_unreached)
{
    // A uid is 16 raw bytes, here one repeated letter. Upper and lower case keep the two chains
    // apart.
    auto uid = [](char c) { return std::string(16, c); };
    tavin::pb::projection::Setup m;
    m.mutable_metadata()->set_name(name);
    auto* e = m.add_extrinsics();
    e->set_uid(uid('e'));
    auto* i = m.add_intrinsics();
    i->set_uid(uid('i'));
    auto* c = m.add_cameras();
    c->set_uid(uid('c'));
    c->set_intrinsic(uid('i'));
    c->set_extrinsic(uid('e'));
    auto* v = m.add_views();
    v->set_uid(uid('v'));
    v->set_camera(uid('c'));
    v->set_intrinsic(uid('i'));
    v->set_extrinsic(uid('e'));
    if (with_unreached) {
        m.add_extrinsics()->set_uid(uid('E'));
        m.add_intrinsics()->set_uid(uid('I'));
        auto* other = m.add_cameras();
        other->set_uid(uid('C'));
        other->set_intrinsic(uid('I'));
        other->set_extrinsic(uid('E'));
        auto* unheld = m.add_views();
        unheld->set_uid(uid('V'));
        unheld->set_camera(uid('C'));
        unheld->set_intrinsic(uid('I'));
        unheld->set_extrinsic(uid('E'));
    }
    if (with_scene) {
        auto* s = m.add_scenes();
        s->set_uid(uid('s'));
        s->add_views(uid('v'));
    }
    return m;
}

TEST(QSetup, InitializeReplacesTheContent)
{
    qm::QSetup setup(setup_of({{view(), view()}, {view()}}), nullptr);
    // QPointer turns null when its object is destroyed, which lets the test tell a pending
    // deletion from a finished one.
    std::vector<QPointer<QObject>> old;
    for (const List* list : {setup.getScenes(), setup.getViews(), setup.getCameras(), setup.getIntrinsics(),
                             setup.getExtrinsics()})
        for (QObject* object : rows(list))
            old.emplace_back(object);
    // Two scenes with three separate views in all: three cameras, and for each view two intrinsics
    // and two extrinsics.
    ASSERT_EQ(old.size(), 2u + 3 + 3 + 6 + 6);
    const List* lists_before = setup.getViews();
    QSignalSpy initialized(&setup, &qm::QSetup::initialized);
    QSignalSpy metadata(&setup, &qm::QSetup::metadataChanged);

    // Nodes no scene reaches get no object; one intrinsic serves camera and view.
    setup.initialize(message("Quai", true, true));
    EXPECT_EQ(initialized.count(), 1);
    EXPECT_EQ(metadata.count(), 1);
    // The list model itself survives and only its rows change, as the lists are constant
    // properties and a binding would not be told of a new one.
    EXPECT_EQ(setup.getViews(), lists_before);
    // The message holds two nodes of each kind besides the scene, but only the chain under 'v'
    // counts.
    expect_counts(setup, {1, 1, 1, 1, 1});
    EXPECT_EQ(setup.getMetadata().value<qm::metadata::QSetup>().getName(), QStringLiteral("Quai"));
    EXPECT_EQ(setup.getModel()->scenes.size(), 1u);
    for (const auto& object : old)
        EXPECT_FALSE(object.isNull()); // deleted later, not inside the call
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& object : old)
        EXPECT_TRUE(object.isNull());

    // Without a scene nothing is reached, so every list ends up empty although the message has
    // views and cameras; the name is still taken over.
    setup.initialize(message("Leer", false, true));
    EXPECT_EQ(initialized.count(), 2);
    expect_counts(setup, {0, 0, 0, 0, 0});
    EXPECT_EQ(setup.getMetadata().value<qm::metadata::QSetup>().getName(), QStringLiteral("Leer"));
}

TEST(QSetup, Metadata)
{
    qm::QSetup setup(setup_of({}), nullptr);
    QSignalSpy changed(&setup, &qm::QSetup::metadataChanged);
    EXPECT_FALSE(setup.getMetadata().isValid());

    // Values of another type, a string or a number, leave the metadata unset and emit nothing.
    setup.setMetadata(QStringLiteral("not a setup's metadata"));
    setup.setMetadata(QVariant(7));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(setup.getMetadata().isValid());

    qm::metadata::QSetup value;
    value.setName(QStringLiteral("Hafen"));
    value.setDescription(QStringLiteral("Kräne, Nordseite"));
    value.date = 1700000000;
    setup.setMetadata(QVariant::fromValue(value));
    // An equal value is not filtered out, so the second call emits again and the count is two.
    setup.setMetadata(QVariant::fromValue(value));
    EXPECT_EQ(changed.count(), 2);
    const auto read = setup.getMetadata().value<qm::metadata::QSetup>();
    EXPECT_EQ(read.getName(), QStringLiteral("Hafen"));
    EXPECT_EQ(read.getDescription(), QStringLiteral("Kräne, Nordseite"));
    EXPECT_EQ(setup.getModel()->metadata->date, 1700000000);

    // QML sees the lists as constant properties of the base list type.
    EXPECT_EQ(setup.property("views").value<List*>(), setup.getViews());
    EXPECT_EQ(setup.property("metadata").value<qm::metadata::QSetup>().getName(), QStringLiteral("Hafen"));
}

} // namespace
