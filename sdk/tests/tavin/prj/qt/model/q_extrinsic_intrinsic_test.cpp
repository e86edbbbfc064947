// The setters of the extrinsic and intrinsic objects: what reaches the
// shared node, which signals follow and with which t_dynamic.

#include <cmath>
#include <functional>

#include <QMatrix4x4>
#include <QQuaternion>
#include <QVariantMap>
#include <gmock/gmock.h>

#include "signal_log_fixture.h"
#include "tavin/core/exception.h"
#include "tavin/prj/qt/model/metadata.h"
#include "tavin/prj/qt/model/q_extrinsic.h"
#include "tavin/prj/qt/model/q_intrinsic.h"
#include "tavin/prj/qt/q_projection_factory.h"

namespace {

namespace node = tavin::prj::model;
namespace qm = tavin::prj::qt::model;
using qm::test::Signal_log;
using qm::test::sorted;
using Strings = QStringList;

// Having static storage, it can be used in the lambdas below without a capture.
tavin::prj::qt::QProjectionFactory factory;

// One row of a setter table. `prepare` may be null and edits the node before the object exists, so
// it causes no signals. `act` calls the setters, `expected` lists what they signal in any order,
// and `check` looks at the node rather than the object.
template <typename Object>
struct Setter_case {
    const char* name;
    std::function<void(typename Object::node_type&)> prepare;
    std::function<void(Object&)> act;
    Strings expected;
    std::function<void(const typename Object::node_type&)> check;
};

template <typename Object>
void run_cases(const std::vector<Setter_case<Object>>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test keeps its own pointer to the node, so `check` can read what the setters wrote
        // without going through the object's getters.
        auto shared = std::make_shared<typename Object::node_type>();
        if (c.prepare)
            c.prepare(*shared);
        Object object(shared, nullptr);
        // Created after the object, so the log starts with what `act` causes.
        Signal_log log(&object);
        c.act(object);
        EXPECT_EQ(log.take(), sorted(c.expected));
        // Called without a null test, unlike `prepare`, so a row must supply it.
        c.check(*shared);
    }
}

// boost::get throws if the node holds another kind of rotation, which fails the row.
node::spatial::rotation::Euler euler_of(const node::Extrinsic& e)
{
    return boost::get<node::spatial::rotation::Euler>(e.orientation.rotation);
}

TEST(QExtrinsic, SettersWriteTheNodeAndSignalItsFlags)
{
    using R = node::spatial::rotation::Euler_order;
    // The first row sets the position to the value it already has and still expects both signals:
    // the setter does not compare first. The flag in the signals is the node's own, set to true by
    // `prepare`.
    run_cases<qm::QExtrinsic>({
        {"a position equal to the current one still signals, with the position's flag",
         [](auto& n) { n.position.dynamic = true; },
         [](auto& o) { o.setPosition(QVector3D(0, 0, 0)); },
         {"positionChanged(true)", "changed(true)"},
         [](const auto& n) { EXPECT_TRUE(n.position.dynamic); }},
        {"a position is narrowed to single precision",
         nullptr,
         [](auto& o) { o.setPosition(factory.position(0.1, 0.2, 0.3)); },
         {"positionChanged(false)", "changed(false)"},
         [](const auto& n) {
             // QVector3D holds floats. The double 0.1 becomes the nearest float, and widened back
             // that is 0.10000000149011612, so comparing with 0.1 would fail.
             EXPECT_EQ(n.position.x, 0.10000000149011612);
             EXPECT_EQ(n.position.y, 0.20000000298023224);
             EXPECT_EQ(n.position.z, 0.30000001192092896);
         }},
        {"an identity quaternion replaces Euler angles; the orientation flag stays",
         [](auto& n) {
             n.orientation.rotation = node::spatial::rotation::Euler{R::YPR, 1, 2, 3};
             n.orientation.dynamic = true;
         },
         [](auto& o) { o.setOrientation(QVariant::fromValue(QQuaternion(1, 0, 0, 0))); },
         {"orientationChanged(true)", "changed(true)"},
         [](const auto& n) {
             // QQuaternion takes its scalar first and the node stores it last, so (1, 0, 0, 0)
             // turns into {0, 0, 0, 1}.
             EXPECT_EQ(boost::get<node::spatial::rotation::Quaternion>(n.orientation.rotation),
                       (node::spatial::rotation::Quaternion{0, 0, 0, 1}));
             EXPECT_TRUE(n.orientation.dynamic);
         }},
        {"a matrix keeps only its 3x3",
         nullptr,
         [](auto& o) {
             // The constructor reads row by row. The fourth column with 40, 50 and 60 and the
             // whole last row are dropped, which leaves 1 to 9 in row order.
             QMatrix4x4 m(1, 2, 3, 40, 4, 5, 6, 50, 7, 8, 9, 60, 0, 0, 0, 1);
             o.setOrientation(QVariant::fromValue(m));
         },
         {"orientationChanged(false)", "changed(false)"},
         [](const auto& n) {
             EXPECT_EQ(boost::get<node::spatial::rotation::Matrix>(n.orientation.rotation),
                       (node::spatial::rotation::Matrix{1, 2, 3, 4, 5, 6, 7, 8, 9}));
         }},
        {"Euler angles onto Euler angles replace order and angles in place",
         [](auto& n) { n.orientation.rotation = node::spatial::rotation::Euler{R::RPY, 1, 2, 3}; },
         [](auto& o) { o.setOrientation(QVariant::fromValue(factory.euler(qm::spatial::rotation::QEulerOrder::YPR, 10, 20, 30))); },
         {"orientationChanged(false)", "changed(false)"},
         [](const auto& n) {
             const auto e = euler_of(n);
             EXPECT_EQ(e.order, R::YPR);
             // The factory takes roll, pitch and yaw in degrees and the node holds radians: 10
             // becomes about 0.1745. The members are checked by name because the node declares
             // them as yaw, roll, pitch. The comparison is exact, so the conversion must multiply
             // by this very constant.
             EXPECT_EQ(e.roll, 10 * 0.017453292519943295);
             EXPECT_EQ(e.pitch, 20 * 0.017453292519943295);
             EXPECT_EQ(e.yaw, 30 * 0.017453292519943295);
         }},
        {"a string, a script object or nothing change no orientation",
         nullptr,
         [](auto& o) {
             // None of the three values holds a rotation type, so the default quaternion stays and
             // nothing is signalled.
             o.setOrientation(QStringLiteral("YPR"));
             o.setOrientation(QVariantMap{{"yaw", 1.0}});
             o.setOrientation(QVariant());
         },
         {},
         [](const auto& n) {
             EXPECT_EQ(boost::get<node::spatial::rotation::Quaternion>(n.orientation.rotation),
                       node::spatial::rotation::Quaternion{});
         }},
        {"metadata of the extrinsic's kind is stored, UTF-8 both ways",
         nullptr,
         [](auto& o) {
             qm::metadata::QExtrinsic m;
             m.setName(QString::fromUtf8("Mast ö €"));
             m.setDescription(QStringLiteral("top"));
             o.setMetadata(QVariant::fromValue(m));
             // The object is a generic lambda parameter, so `template` is needed for the compiler
             // to read the angle bracket as a template argument.
             EXPECT_EQ(o.getMetadata().template value<qm::metadata::QExtrinsic>().getName(),
                       QString::fromUtf8("Mast ö €"));
         },
         {"metadataChanged"},
         [](const auto& n) {
             // The row expects metadataChanged without `changed`, so a new name does not count as
             // a change of the projection. The ASSERT comes first because the lines below
             // dereference the optional.
             ASSERT_TRUE(n.metadata);
             EXPECT_EQ(n.metadata->name, "Mast ö €");
             EXPECT_EQ(n.metadata->description, "top");
         }},
        {"metadata of another kind or a script object is ignored",
         nullptr,
         [](auto& o) {
             // Metadata of a camera has a name and description too, but the setter goes by the
             // type of the value and leaves the node without any.
             o.setMetadata(QVariant::fromValue(qm::metadata::QCamera()));
             o.setMetadata(QVariantMap{{"name", "x"}});
         },
         {},
         [](const auto& n) { EXPECT_FALSE(n.metadata); }},
    });
}

TEST(QExtrinsic, ReadsConvertFromTheNode)
{
    auto shared = std::make_shared<node::Extrinsic>();
    shared->position = {true, 0.1, 0.2, 0.3};
    shared->orientation.rotation = node::spatial::rotation::Matrix{1, 2, 3, 4, 5, 6, 7, 8, 9};
    qm::QExtrinsic object(shared, nullptr);
    // The node's doubles are narrowed on reading, hence the float literals.
    EXPECT_EQ(object.getPosition(), QVector3D(0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(object.isPositionDynamic());
    EXPECT_FALSE(object.isOrientationDynamic());
    EXPECT_FALSE(object.getMetadata().isValid());
    // Only the 3x3 is kept: row 4 reads back zero, the corner included.
    EXPECT_EQ(object.getOrientation().value<QMatrix4x4>(), QMatrix4x4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0));
    // The node is changed behind the object's back. The next read shows it, so the getter converts
    // from the node on each call and keeps no copy.
    shared->orientation.rotation = node::spatial::rotation::Quaternion{0.5, 0, 0, 0.5};
    // The node's {0.5, 0, 0, 0.5} has x and the scalar at 0.5; Qt puts the scalar first, which
    // gives (0.5, 0.5, 0, 0).
    EXPECT_EQ(object.getOrientation().value<QQuaternion>(), QQuaternion(0.5, 0.5, 0, 0));
    // The uid is handed out as its 16 raw bytes, not as text.
    EXPECT_EQ(object.getUid(), QByteArray(reinterpret_cast<const char*>(shared->uid.data), 16));
}

TEST(QExtrinsic, QmlObjectsMakeAFreshVersion4Node)
{
    qm::QExtrinsic a;
    qm::QExtrinsic b;
    const QByteArray uid = a.getUid();
    ASSERT_EQ(uid.size(), 16);
    EXPECT_NE(uid, b.getUid());
    EXPECT_EQ(uid[6] & 0xf0, 0x40);
    // A char may be signed, so a byte such as 0x9A can become a negative int. The mask removes the
    // extended sign bits and leaves 0x80.
    EXPECT_EQ(uid[8] & 0xc0, 0x80);
    EXPECT_EQ(a.getOrientation().value<QQuaternion>(), QQuaternion());
    // A null node is refused by the constructor, so an object that exists has a node to read and
    // write.
    EXPECT_THROW(qm::QExtrinsic(nullptr, nullptr), tavin::Invalid_pointer);
}

TEST(QIntrinsic, SettersWriteTheNodeAndSignalItsFlags)
{
    // A setter that takes effect here signals twice, once for its property and once as `changed`.
    // The metadata setter is the exception and sends one signal.
    run_cases<qm::QIntrinsic>({
        {"a projection asks for a rebuild",
         nullptr,
         [](auto& o) { o.setProjection(qm::optic::QProjection::FISHEYE_EQUISOLID); },
         {"projectionChanged(false)", "changed(false)"},
         [](const auto& n) { EXPECT_EQ(n.projection, node::optic::Projection::FISHEYE_EQUISOLID); }},
        {"a factory fov on a dynamic fov keeps it dynamic",
         [](auto& n) { n.fov.dynamic = true; },
         [](auto& o) { o.setFov(factory.fov(90, 0.75)); },
         {"fovChanged(true)", "changed(true)"},
         [](const auto& n) {
             // 90 degrees are stored as pi/2 radians, while the ratio 0.75 is taken as it is. The
             // flag comes from the node and not from the factory's value; for an offset it is the
             // other way round, as the next row shows.
             EXPECT_EQ(n.fov, (node::optic::Field_of_view{true, 1.5707963267948966, 0.75}));
         }},
        {"a factory offset on a dynamic offset makes it static",
         [](auto& n) { n.offset.dynamic = true; },
         [](auto& o) { o.setOffset(factory.offset(0.1, 0.2)); },
         {"offsetChanged(false)", "changed(false)"},
         [](const auto& n) { EXPECT_EQ(n.offset, (node::image::Offset{false, 0.1, 0.2})); }},
        {"an offset read and changed keeps its flag",
         [](auto& n) { n.offset.dynamic = true; },
         [](auto& o) {
             // The value read carries the node's flag, true here, and the setter stores the offset
             // whole. Changing x on it therefore keeps the offset dynamic, while a value fresh
             // from the factory brings false. The signals carry false in both rows.
             auto offset = o.getOffset();
             offset.x = 0.5;
             o.setOffset(offset);
         },
         {"offsetChanged(false)", "changed(false)"},
         [](const auto& n) { EXPECT_EQ(n.offset, (node::image::Offset{true, 0.5, 0})); }},
        {"a shear is stored whole",
         nullptr,
         [](auto& o) { o.setShear(factory.shear(0.25, -0.25)); },
         {"shearChanged(false)", "changed(false)"},
         [](const auto& n) { EXPECT_EQ(n.shear, (node::image::Shear{false, 0.25, -0.25})); }},
        {"a PanoTools value makes the distortion present",
         nullptr,
         [](auto& o) {
             // Must come before the setter: an absent distortion reads as an invalid QVariant, and
             // the call below makes it present.
             EXPECT_FALSE(o.getDistortion().isValid());
             o.setDistortion(QVariant::fromValue(factory.panotools(0.1, -0.2, 0.3)));
             const auto read = o.getDistortion().template value<qm::optic::distortion::QPanotools>();
             EXPECT_EQ(read.b, -0.2);
         },
         {"distortionChanged(false)", "changed(false)"},
         [](const auto& n) {
             // Stops this check before an empty optional is dereferenced. It returns from the
             // lambda alone, so the rows that follow still run.
             ASSERT_TRUE(n.distortion);
             EXPECT_EQ(boost::get<node::optic::distortion::Panotools>(*n.distortion),
                       (node::optic::distortion::Panotools{0.1, -0.2, 0.3}));
         }},
        {"nothing, a string or a script object remove no distortion",
         [](auto& n) { n.distortion = node::optic::distortion::Panotools{1, 2, 3}; },
         [](auto& o) {
             // The node starts with a distortion and these calls must not remove it: a value of an
             // unknown type is ignored rather than taken as a request to clear.
             o.setDistortion(QVariant());
             o.setDistortion(QStringLiteral("none"));
             o.setDistortion(QVariantMap{{"a", 0.0}});
         },
         {},
         [](const auto& n) { EXPECT_TRUE(n.distortion); }},
        {"metadata of the intrinsic's kind only",
         nullptr,
         [](auto& o) {
             // The wrong kind is set first. A single metadataChanged is expected for both calls,
             // so this one must pass in silence.
             o.setMetadata(QVariant::fromValue(qm::metadata::QExtrinsic()));
             qm::metadata::QIntrinsic m;
             m.setName(QStringLiteral("lens"));
             o.setMetadata(QVariant::fromValue(m));
         },
         {"metadataChanged"},
         [](const auto& n) {
             ASSERT_TRUE(n.metadata);
             EXPECT_EQ(n.metadata->name, "lens");
         }},
    });
}

TEST(QIntrinsic, QmlObjectsMakeADefaultNode)
{
    qm::QIntrinsic intrinsic;
    // The reference stays valid because the object holds on to its node for as long as it lives.
    const auto& n = *intrinsic.getModel();
    // The values are those of a default node: making the object from QML adds no settings of its
    // own.
    EXPECT_EQ(n.projection, node::optic::Projection::NONE);
    EXPECT_EQ(n.fov, node::optic::Field_of_view{});
    EXPECT_FALSE(n.distortion);
    EXPECT_FALSE(n.metadata);
    EXPECT_EQ(intrinsic.getUid().size(), 16);
}

} // namespace
