// Cameras and views: link replacement with the old private object deleted
// later, the fallback when a linked object is destroyed, the source item,
// image planes and the forwarding of every change to `changed`.

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <gmock/gmock.h>

#include "signal_log_fixture.h"
#include "tavin/core/exception.h"
#include "tavin/prj/qt/model/metadata.h"
#include "tavin/prj/qt/model/q_camera.h"
#include "tavin/prj/qt/model/q_view.h"
#include "tavin/prj/qt/q_projection_factory.h"

namespace {

namespace node = tavin::prj::model;
namespace qm = tavin::prj::qt::model;
using qm::test::Signal_log;
using qm::test::sorted;
using Strings = QStringList;

// An object passed to deleteLater lives on until its event is delivered. No event loop runs in
// these tests, so this call sets the moment; nullptr means for all receivers.
void run_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(QCamera, ALinkReplacesThePrivateObjectWhichIsDeletedLater)
{
    qm::QCamera camera;
    qm::QExtrinsic shared;
    // A QPointer becomes null when its object is destroyed, which lets the test tell a pending
    // deletion from a finished one.
    QPointer<qm::QExtrinsic> private_extrinsic = camera.getExtrinsic();
    ASSERT_EQ(private_extrinsic->parent(), &camera);
    Signal_log log(&camera);

    camera.setExtrinsic(&shared);
    EXPECT_EQ(log.take(), sorted(Strings{"extrinsicChanged(false)", "changed(false)"}));
    EXPECT_EQ(camera.getExtrinsic(), &shared);
    // The node has to follow the object: both must name the same extrinsic, or later edits of the
    // shared object would miss the camera's model.
    EXPECT_EQ(camera.getModel()->extrinsic, shared.getModel());
    // The camera links the object without adopting it. A parent would delete it along with the
    // camera, and here it lives on the stack.
    EXPECT_EQ(shared.parent(), nullptr);
    // Still there until the event loop runs, and no longer forwarded.
    ASSERT_TRUE(private_extrinsic);
    EXPECT_EQ(private_extrinsic->parent(), nullptr);
    private_extrinsic->setPosition(QVector3D(1, 2, 3));
    EXPECT_EQ(log.take(), Strings{});
    run_deferred_deletes();
    EXPECT_FALSE(private_extrinsic);

    // The new link is connected in place of the old one. Its change arrives as `changed` alone,
    // since the link itself stayed the same.
    shared.setPosition(QVector3D(1, 2, 3));
    EXPECT_EQ(log.take(), Strings{"changed(false)"});
    // Neither the object already linked nor null is a replacement, so both calls pass without a
    // signal.
    camera.setExtrinsic(&shared);
    camera.setExtrinsic(nullptr);
    EXPECT_EQ(log.take(), Strings{});
}

TEST(QCamera, AnObjectLinkedFromElsewhereIsLeftAloneWhenReplaced)
{
    qm::QCamera camera;
    qm::QIntrinsic first;
    qm::QIntrinsic second;
    camera.setIntrinsic(&first);
    Signal_log log(&camera);
    // `first` has no camera as parent, so it must not be scheduled for deletion: it is a local
    // object, and deleting it would be undefined behaviour.
    camera.setIntrinsic(&second);
    run_deferred_deletes();
    EXPECT_EQ(log.take(), sorted(Strings{"intrinsicChanged(false)", "changed(false)"}));
    EXPECT_EQ(camera.getModel()->intrinsic, second.getModel());
    // The released object must be disconnected too, or the camera would report changes of a lens
    // it no longer uses.
    first.setFov(first.getFov());
    EXPECT_EQ(log.take(), Strings{});
}

TEST(QCamera, ADestroyedLinkFallsBackToAPrivateObjectOverTheSameNode)
{
    qm::QCamera camera;
    auto* shared = new qm::QExtrinsic();
    // This shared pointer keeps the node available for comparison after its object is gone.
    const auto shared_node = shared->getModel();
    camera.setExtrinsic(shared);
    Signal_log log(&camera);
    delete shared;
    // The fallback happens during the delete itself; no deferred events have been run.
    EXPECT_EQ(log.take(), sorted(Strings{"extrinsicChanged(false)", "changed(false)"}));
    ASSERT_NE(camera.getExtrinsic(), nullptr);
    EXPECT_EQ(camera.getExtrinsic()->parent(), &camera);
    // The replacement wraps the node that was shared rather than a fresh one, so values set
    // through the destroyed object are kept.
    EXPECT_EQ(camera.getExtrinsic()->getModel(), shared_node);
    EXPECT_EQ(camera.getModel()->extrinsic, shared_node);
    // Shows that the fallback object is connected like any other link.
    camera.getExtrinsic()->setPosition(QVector3D());
    EXPECT_EQ(log.take(), Strings{"changed(false)"});
}

TEST(QCamera, TheSourceIsWatchedAndCannotBeCleared)
{
    qm::QCamera camera;
    auto* first = new QQuickItem();
    auto* second = new QQuickItem();
    Signal_log log(&camera);
    camera.setSource(first);
    // Setting a source is logged as `changed` alone, without a signal of its own.
    EXPECT_EQ(log.take(), Strings{"changed(false)"});
    camera.setSource(first);
    camera.setSource(nullptr);
    EXPECT_EQ(log.take(), Strings{});
    EXPECT_EQ(camera.getSource(), first);
    camera.setSource(second);
    // The watch has moved to `second`, so the end of the former source must not clear the current
    // one.
    delete first;
    EXPECT_EQ(camera.getSource(), second);
    delete second;
    EXPECT_EQ(camera.getSource(), nullptr);
    // This one entry comes from setSource(second). Neither of the two deletions is signalled.
    EXPECT_EQ(log.take(), Strings{"changed(false)"});
}

TEST(QCamera, SourceQueryIsTheUriOfAnExternalImagery)
{
    // A default imagery is an extern source with an empty uri. QString() compares equal to an
    // empty string, so null and empty are not told apart here.
    EXPECT_EQ(qm::QCamera().getSourceQuery(), QString());
    auto shared = std::make_shared<node::Camera>();
    shared->imagery->content = node::imagery::Extern{"?sink=output&name=Kamera ö"};
    EXPECT_EQ(qm::QCamera(shared, nullptr).getSourceQuery(), QString::fromUtf8("?sink=output&name=Kamera ö"));
    shared->imagery->content = node::imagery::Embedded{"png", {1, 2}};
    EXPECT_EQ(qm::QCamera(shared, nullptr).getSourceQuery(), QString());
    // A camera without imagery is accepted and has no query, whereas a missing intrinsic or
    // extrinsic makes the constructor throw.
    shared->imagery.reset();
    EXPECT_EQ(qm::QCamera(shared, nullptr).getSourceQuery(), QString());
}

TEST(QCamera, NodesWithoutTheirLinksAreRefused)
{
    auto shared = std::make_shared<node::Camera>();
    shared->intrinsic.reset();
    EXPECT_THROW(qm::QCamera(shared, nullptr), tavin::Invalid_pointer);
    auto view = std::make_shared<node::View>();
    // The gap is one level down, in the view's camera, and still stops the view from being made.
    view->camera->extrinsic.reset();
    EXPECT_THROW(qm::QView(view, nullptr), tavin::Invalid_pointer);
}

TEST(QView, ImagePlanesKeepTheNodesFlag)
{
    tavin::prj::qt::QProjectionFactory factory;
    qm::QView view;
    // The flags are written straight to the nodes, and the planes set below come from the factory.
    // The result stays dynamic because the setter takes the rectangle and leaves the node's flag.
    view.getModel()->image_plane.dynamic = true;
    view.getModel()->camera->image_plane.dynamic = true;
    Signal_log view_log(&view);
    view.setImageplane(factory.plane(0.1, 0.2, 0.5, 0.6));
    EXPECT_EQ(view_log.take(), sorted(Strings{"imageplaneChanged(true)", "changed(true)"}));
    EXPECT_EQ(view.getModel()->image_plane, (node::image::Plane{true, 0.1, 0.2, 0.5, 0.6}));
    view.getCamera()->setImageplane(factory.plane(0, 0, 1, 0.5));
    // A change in the camera reaches the view as `changed` alone; imageplaneChanged is for the
    // view's own plane.
    EXPECT_EQ(view_log.take(), Strings{"changed(true)"});
    EXPECT_EQ(view.getModel()->camera->image_plane, (node::image::Plane{true, 0, 0, 1, 0.5}));
}

TEST(QView, ChangesOfLinkedObjectsAreForwarded)
{
    qm::QView view;
    Signal_log log(&view);
    QQuickItem item;
    view.getCamera()->setSource(&item);
    view.getCamera()->getExtrinsic()->setPosition(QVector3D());
    view.getIntrinsic()->setProjection(qm::optic::QProjection::RECTILINEAR);
    // The signal is emitted by hand with true although nothing was made dynamic, which shows that
    // the view passes the flag on as received.
    view.getExtrinsic()->orientationChanged(true);
    // Four changes give four entries. Both lists are sorted, so the order of the signals is not
    // checked.
    EXPECT_EQ(log.take(), sorted(Strings{"changed(false)", "changed(false)", "changed(false)", "changed(true)"}));
    // Metadata is not forwarded.
    view.getCamera()->setMetadata(QVariant::fromValue(qm::metadata::QCamera()));
    EXPECT_EQ(log.take(), Strings{});
}

TEST(QView, ASetupCameraReplacesThePrivateOneWithItsLinks)
{
    qm::QView view;
    qm::QCamera setup_camera;
    QPointer<qm::QCamera> private_camera = view.getCamera();
    // The lens belongs to the private camera, so it should go when that camera is deleted, without
    // a deletion of its own.
    QPointer<qm::QIntrinsic> private_lens = private_camera->getIntrinsic();
    Signal_log log(&view);
    view.setCamera(&setup_camera);
    // Repeating the call adds nothing to the log, which holds a single pair of signals.
    view.setCamera(&setup_camera);
    EXPECT_EQ(log.take(), sorted(Strings{"cameraChanged(false)", "changed(false)"}));
    EXPECT_EQ(view.getModel()->camera, setup_camera.getModel());
    ASSERT_TRUE(private_camera);
    run_deferred_deletes();
    EXPECT_FALSE(private_camera);
    EXPECT_FALSE(private_lens);
    // Writing back the plane just read still signals, so this is enough to show that the new
    // camera is connected.
    setup_camera.setImageplane(setup_camera.getImageplane());
    EXPECT_EQ(log.take(), Strings{"changed(false)"});
}

// A setup replaced while a QML view links its objects: the view falls back
// to private objects over the nodes it shared, and asks for a rebuild.
TEST(QView, LinksDestroyedWithTheirSetupFallBack)
{
    qm::QView view;
    // A plain parent stands for the setup: deleting it deletes the three objects below, which are
    // its children.
    auto* setup = new QObject();
    auto* camera = new qm::QCamera(setup);
    auto* intrinsic = new qm::QIntrinsic(setup);
    auto* extrinsic = new qm::QExtrinsic(setup);
    view.setCamera(camera);
    view.setIntrinsic(intrinsic);
    view.setExtrinsic(extrinsic);
    // Clears away the private objects replaced above, so their deletion cannot mix with what is
    // logged later.
    run_deferred_deletes();
    const auto camera_node = camera->getModel();
    Signal_log log(&view);
    delete setup;
    // Each of the three links reports its own signal plus one `changed`, which makes six entries.
    EXPECT_EQ(log.take(), sorted(Strings{"cameraChanged(false)", "changed(false)", "intrinsicChanged(false)",
                                   "changed(false)", "extrinsicChanged(false)", "changed(false)"}));
    for (QObject* link : {static_cast<QObject*>(view.getCamera()), static_cast<QObject*>(view.getIntrinsic()),
                          static_cast<QObject*>(view.getExtrinsic())}) {
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->parent(), &view);
    }
    EXPECT_EQ(view.getCamera()->getModel(), camera_node);
    // Goes through the fallback camera to its intrinsic, so the signal has to pass two new
    // connections to reach the view.
    view.getCamera()->getIntrinsic()->setProjection(qm::optic::QProjection::EQUIRECTANGULAR);
    EXPECT_EQ(log.take(), Strings{"changed(false)"});
}

} // namespace
