// The scene item without a window: its views, metadata, uid, size and the
// yaw and pitch it reads at a point.

#include <cmath>
#include <memory>

#include <QQuickItem>
#include <QSignalSpy>
#include <QVector2D>

#include <gmock/gmock.h>

#include "tavin/prj/model/scene.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/qt/model/metadata.h"
#include "tavin/prj/qt/model/q_scene.h"
#include "tavin/prj/qt/model/q_view.h"

namespace {

namespace node = tavin::prj::model;
namespace qm = tavin::prj::qt::model;
using node::optic::Projection;

constexpr double pi = 3.14159265358979323846;

// Builds the view node that the tests below vary, with all angles in radians. In the
// equirectangular rows ratio acts as height over width: 2 * pi with 0.5 spans 360 by 180 degrees.
// The default plane and zero rotation leave a view that looks straight ahead.
std::shared_ptr<node::View> level_view(Projection projection, double hfov, double ratio, node::image::Plane plane = {},
                                       double yaw = 0, double pitch = 0, double roll = 0)
{
    auto view = std::make_shared<node::View>();
    view->intrinsic->projection = projection;
    view->intrinsic->fov = {false, hfov, ratio};
    // The initializer takes roll before pitch, while this function's parameters end in pitch,
    // roll. Passing them in parameter order would turn the pitched rows of the table into rolled
    // ones.
    view->extrinsic->orientation.rotation =
        node::spatial::rotation::Euler{node::spatial::rotation::Euler_order::YPR, yaw, roll, pitch};
    view->image_plane = plane;
    return view;
}

TEST(QScene, AQmlSceneStartsEmptyWithAFreshUid)
{
    qm::QScene a, b;
    EXPECT_EQ(a.viewCount(), 0);
    EXPECT_EQ(a.getAspectRatio(), 1.0);
    EXPECT_FALSE(a.getMetadata().isValid());
    EXPECT_EQ(a.getUid().size(), 16);
    EXPECT_NE(a.getUid(), b.getUid());
    // With no view to read from, the result is the zero vector, the same value the table expects
    // for a point outside every plane.
    EXPECT_EQ(a.pointToSphericalNormalized(0.0, 0.0), QVector2D(0, 0));
}

TEST(QScene, MakesOneViewPerNodeAndLeavesOutViewsWithEmptyLinks)
{
    auto scene = std::make_shared<node::Scene>();
    auto good = level_view(Projection::RECTILINEAR, pi / 2, 0.75);
    auto no_camera = level_view(Projection::RECTILINEAR, pi / 2, 0.75);
    no_camera->camera.reset();
    // The check reaches through the camera: a view that has a camera is still left out when that
    // camera has no intrinsic.
    auto camera_without_lens = level_view(Projection::RECTILINEAR, pi / 2, 0.75);
    camera_without_lens->camera->intrinsic.reset();
    scene->views = {good, no_camera, camera_without_lens};
    qm::QScene item(scene, nullptr);
    ASSERT_EQ(item.viewCount(), 1);
    auto views = item.getViews();
    EXPECT_EQ(views.at(&views, 0)->getModel(), good);
    EXPECT_EQ(views.at(&views, 0)->parent(), &item);
    // The item works on the node it was given, so the two incomplete views are gone from the
    // caller's scene as well, not just from the item's list.
    EXPECT_EQ(scene->views.size(), 1u);

    // A node already in the scene is not appended again; clearing empties both.
    qm::QView again(good, nullptr);
    views.append(&views, &again);
    views.append(&views, nullptr);
    EXPECT_EQ(item.viewCount(), 1);
    // The spy is created after the two ignored appends, so the single signal counted below comes
    // from clear alone.
    QSignalSpy changed(&item, &qm::QScene::changed);
    views.clear(&views);
    EXPECT_EQ(item.viewCount(), 0);
    EXPECT_TRUE(scene->views.empty());
    EXPECT_EQ(changed.count(), 1);
}

TEST(QScene, MetadataAndAspectRatio)
{
    qm::QScene item;
    QSignalSpy metadata(&item, &qm::QScene::metadataChanged);
    QSignalSpy ratio(&item, &qm::QScene::aspectRatioChanged);
    // A variant of another type is dropped without a signal, so the count reaches one only with
    // the real value further down.
    item.setMetadata(QVariant(42));
    EXPECT_EQ(metadata.count(), 0);
    qm::metadata::QScene value;
    value.setName(QStringLiteral("Nord"));
    value.setDescription(QStringLiteral("Mât ouest"));
    item.setMetadata(QVariant::fromValue(value));
    EXPECT_EQ(metadata.count(), 1);
    EXPECT_EQ(item.getMetadata().value<qm::metadata::QScene>().getDescription(), QStringLiteral("Mât ouest"));
    item.setAspectRatio(0.5);
    // The setter does not compare with the current value: storing 0.5 twice emits twice.
    item.setAspectRatio(0.5);
    EXPECT_EQ(ratio.count(), 2);
    EXPECT_EQ(item.getModel()->aspect_ratio, 0.5);
}

TEST(QScene, FollowsItsParentsSize)
{
    QQuickItem parent;
    parent.setSize({300, 200});
    qm::QScene item(&parent);
    EXPECT_EQ(item.size(), QSizeF(300, 200));
    // A width set by hand lasts only until the parent's next resize, which brings the item back to
    // 400 while the height stays 200.
    item.setWidth(10);
    parent.setWidth(400);
    EXPECT_EQ(item.size(), QSizeF(400, 200));
}

// Scene y grows downwards on the item; pitch is up.
TEST(QScene, PointToSphericalTable)
{
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<node::View>> views;
        double x, y;
        QVector2D expected;
    };
    const double quarter = std::atan(0.5) * 180 / pi; // 0.5 of a 90° rectilinear half width
    // Points run from -1 to 1 across the item, results are yaw and pitch in degrees. Pitched
    // equirectangular: the vertical field is 180 * 0.5 = 90, so y = -0.5 is 22.5 up, plus 20 of
    // pitch gives 42.5. Partial plane, right half: x = 0.5 lies at 0.75 of the width, the middle
    // of the plane from 0.5 to 1, so it reads that view's centre, turned 90 to the left.
    const Case cases[] = {
        {"centre", {level_view(Projection::RECTILINEAR, pi / 2, 1)}, 0, 0, {0, 0}},
        {"right", {level_view(Projection::RECTILINEAR, pi / 2, 1)}, 0.5, 0, {float(quarter), 0}},
        {"above", {level_view(Projection::RECTILINEAR, pi / 2, 1)}, 0, -0.5, {0, float(quarter)}},
        {"equirectangular", {level_view(Projection::EQUIRECTANGULAR, 2 * pi, 0.5)}, 0.5, -0.5, {90, 45}},
        {"equirectangular below", {level_view(Projection::EQUIRECTANGULAR, 2 * pi, 0.5)}, -0.5, 0.5, {-90, -45}},
        {"pitched centre", {level_view(Projection::RECTILINEAR, pi / 2, 1, {}, 0, pi / 6)}, 0, 0, {0, 30}},
        {"pitched equirectangular",
         {level_view(Projection::EQUIRECTANGULAR, pi, 0.5, {}, 0, pi / 9)}, 0, -0.5, {0, 42.5}},
        {"yawed (model yaw turns left)", {level_view(Projection::RECTILINEAR, pi / 2, 1, {}, pi / 4)}, 0, 0, {-45, 0}},
        {"rolled", {level_view(Projection::RECTILINEAR, pi / 2, 1, {}, 0, 0, pi / 2)}, 0, -0.5, {float(quarter), 0}},
        {"partial plane, right half",
         {level_view(Projection::EQUIRECTANGULAR, pi, 1, {false, 0, 0, 0.5, 1}),
          level_view(Projection::EQUIRECTANGULAR, pi, 1, {false, 0.5, 0, 0.5, 1}, pi / 2)},
         0.5, 0, {-90, 0}},
        {"partial plane, upper half", {level_view(Projection::EQUIRECTANGULAR, pi, 0.5, {false, 0, 0, 1, 0.5})}, 0, -0.5,
         {0, 0}},
        {"outside every plane", {level_view(Projection::RECTILINEAR, pi / 2, 1, {false, 0, 0, 0.5, 1})}, 0.5, 0, {0, 0}},
        {"projection none", {level_view(Projection::NONE, pi / 2, 1)}, 0.2, 0.2, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = std::make_shared<node::Scene>();
        for (const auto& view : c.views)
            scene->views.insert(view);
        qm::QScene item(scene, nullptr);
        const QVector2D got = item.pointToSphericalNormalized(c.x, c.y);
        // The result holds floats and the expectations come from atan or from angles such as pi /
        // 9, hence a tolerance in degrees instead of equality.
        EXPECT_NEAR(got.x(), c.expected.x(), 0.01);
        EXPECT_NEAR(got.y(), c.expected.y(), 0.01);
    }
}

TEST(QScene, PointToSphericalScalesItemCoordinates)
{
    auto scene = std::make_shared<node::Scene>();
    scene->views.insert(level_view(Projection::EQUIRECTANGULAR, 2 * pi, 0.5));
    qm::QScene item(scene, nullptr);
    // Pixels map to -1..1 by 2 * p / size - 1: 300 of 400 gives 0.5 and 50 of 200 gives -0.5. Both
    // are exact in binary, so the results can be compared with EXPECT_EQ.
    item.setSize({400, 200});
    EXPECT_EQ(item.pointToSpherical(QPointF(300, 50)), item.pointToSphericalNormalized(0.5, -0.5));
    EXPECT_EQ(item.pointToSpherical(QPoint(300, 50)), item.pointToSphericalNormalized(QPointF(0.5, -0.5)));
}

} // namespace
