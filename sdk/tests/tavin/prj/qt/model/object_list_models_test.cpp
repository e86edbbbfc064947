// The list models of the four node classes: their roles, and Qt's model
// tester following a scripted sequence of every change on each of them.

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <gmock/gmock.h>

#include "tavin/prj/qt/model/object_list_models.h"

namespace {

namespace qm = tavin::prj::qt::model;
using tavin::ext0::qt::QQmlObjectListModel;
using Roles = QHash<int, QByteArray>;

// Drops the roles below `from`, which leaves out Qt's built-in ones. User roles start at 256,
// where this model puts qtObject; 257 leaves that out too.
Roles user_roles(const Roles& roles, int from)
{
    Roles selected;
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        if (it.key() >= from)
            selected.insert(it.key(), it.value());
    return selected;
}

TEST(ObjectListModels, OneRolePerPropertyFrom257)
{
    const QByteArray uid("uid");
    // Starts at 256 to pin qtObject once; the other three classes are compared from 257.
    EXPECT_EQ(user_roles(QQmlObjectListModel<qm::QCamera>(nullptr, {}, uid).roleNames(), 256),
              (Roles{{256, "qtObject"}, {257, "objectName"}, {258, "extrinsic"}, {259, "intrinsic"}, {260, "source"},
                     {261, "sourceQuery"}, {262, "imageplane"}, {263, "metadata"}, {264, "uid"}}));
    EXPECT_EQ(user_roles(QQmlObjectListModel<qm::QExtrinsic>(nullptr, {}, uid).roleNames(), 257),
              (Roles{{257, "objectName"}, {258, "position"}, {259, "orientation"}, {260, "metadata"},
                     {261, "isOrientationDynamic"}, {262, "isPositionDynamic"}, {263, "uid"}}));
    EXPECT_EQ(user_roles(QQmlObjectListModel<qm::QIntrinsic>(nullptr, {}, uid).roleNames(), 257),
              (Roles{{257, "objectName"}, {258, "projection"}, {259, "fov"}, {260, "distortion"}, {261, "offset"},
                     {262, "shear"}, {263, "metadata"}, {264, "uid"}}));
    EXPECT_EQ(user_roles(QQmlObjectListModel<qm::QView>(nullptr, {}, uid).roleNames(), 257),
              (Roles{{257, "objectName"}, {258, "camera"}, {259, "intrinsic"}, {260, "extrinsic"}, {261, "imageplane"},
                     {262, "uid"}}));
}

template <typename T>
void follow_script()
{
    QQmlObjectListModel<T> model(nullptr, {}, "uid");
    // Attached while the model is empty, so it sees each change from the first on. In Fatal mode
    // an inconsistency ends the process rather than failing one check.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<T*> items;
    for (int i = 0; i < 6; ++i)
        items.push_back(new T());
    model.append(items[0]);
    model.append(items[1]);
    model.prepend(items[2]);
    model.insert(1, items[3]);
    // Index 4 equals the count at this point, so this insert goes to the end. The items are now 2,
    // 3, 0, 1, 4.
    model.insert(4, items[4]);
    model.insert(9, items[5]); // out of range: ignored, and deleted below
    EXPECT_EQ(model.count(), 5);
    model.move(0, 4);
    model.move(3, 1);
    // Covers both ways to remove, by pointer and by index, which takes the count from five to
    // three.
    model.remove(items[0]);
    model.remove(0);
    EXPECT_EQ(model.count(), 3);
    // The lookup takes the uid as hex text, while getUid returns raw bytes.
    EXPECT_EQ(model.get(QString::fromLatin1(items[1]->getUid().toHex())), items[1]);
    model.setData(model.index(0, 0), QStringLiteral("renamed"), model.roleForName("objectName"));
    model.clear();
    EXPECT_TRUE(model.isEmpty());
    // The model never took this item, so it still belongs to the test.
    delete items[5];
    // No event loop runs here, so deletions put off with deleteLater have to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ObjectListModels, QtsModelTesterFollowsEveryChange)
{
    follow_script<qm::QCamera>();
    follow_script<qm::QExtrinsic>();
    follow_script<qm::QIntrinsic>();
    follow_script<qm::QView>();
}

} // namespace
