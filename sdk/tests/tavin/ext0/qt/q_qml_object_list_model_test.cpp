// The object list model over a small item class: the order of its change
// notifications, the indexes and items it refuses, roles and data, the uid
// index and the deletion of what leaves it.

#include <functional>

#include <QCoreApplication>
#include <QPointer>
#include <gmock/gmock.h>

#include "tavin/ext0/qt/q_qml_object_list_model.h"
#include "tavin/ext0/qt/q_qml_object_list_model_impl.h"

// GoogleTest finds PrintTo through the namespace of the argument's type, so this one stands in the
// global namespace beside QString. Failure messages then show quoted text and not a list of
// characters.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tavin::ext0::qt::test {

// The order of the properties matters: the model numbers its roles by it, so uid becomes 258 and
// label 259 after the inherited objectName. The properties are plain members, and assigning to one
// in C++ emits nothing; a test that wants a notification emits the signal itself.
class Item : public QObject {
    Q_OBJECT
    Q_PROPERTY(QByteArray uid MEMBER uid NOTIFY uidChanged)
    Q_PROPERTY(QString label MEMBER label NOTIFY labelChanged)
public:
    explicit Item(QByteArray t_uid = {}, QObject* parent = nullptr) : QObject(parent), uid(std::move(t_uid)) {}
    QByteArray uid;
    QString label;
Q_SIGNALS:
    void uidChanged();
    void labelChanged();
};

// "index" means the row inside a delegate: it cannot be a role.
class Reserved_item : public QObject {
    Q_OBJECT
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(QString label MEMBER label)
public:
    // Comes before label, so the refused name falls on role 258 and the test can see whether label
    // still gets 259.
    int index = 0;
    QString label;
};

} // namespace tavin::ext0::qt::test

// Builds all ordinary members of the template for the item class, from the definitions in the
// _impl header, so even those no test calls must compile. It stands outside the test namespace
// because an explicit instantiation has to be in a namespace that encloses the template.
template class tavin::ext0::qt::QQmlObjectListModel<tavin::ext0::qt::test::Item>;
template class tavin::ext0::qt::QQmlObjectListModel<tavin::ext0::qt::test::Reserved_item>;

namespace tavin::ext0::qt::test {
namespace {

using Model = QQmlObjectListModel<Item>;
using Strings = QStringList;

// deleteLater() only posts an event, and no event loop runs in these tests. Asking for
// DeferredDelete by name delivers those events now; the null receiver means for all objects.
void run_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Every change notification of a model, in order, with its rows.
class Notifications {
public:
    // Each signal becomes one line of text, such as "aboutToInsert(3,3)", so a test can compare
    // order and rows in one go. The lambdas hold this and stay connected as long as the model
    // lives, so the recorder must still exist whenever the model emits.
    explicit Notifications(Model& model)
    {
        const auto rows = [this](const char* name) {
            return [this, name](const QModelIndex&, int first, int last) {
                entries_ << QStringLiteral("%1(%2,%3)").arg(name).arg(first).arg(last);
            };
        };
        // Moves need a shape of their own: source rows first and last, then the destination row in
        // Qt's counting.
        const auto moved = [this](const char* name) {
            return [this, name](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                entries_ << QStringLiteral("%1(%2,%3,%4)").arg(name).arg(first).arg(last).arg(to);
            };
        };
        QObject::connect(&model, &Model::rowsAboutToBeInserted, rows("aboutToInsert"));
        QObject::connect(&model, &Model::rowsInserted, rows("inserted"));
        QObject::connect(&model, &Model::rowsAboutToBeRemoved, rows("aboutToRemove"));
        QObject::connect(&model, &Model::rowsRemoved, rows("removed"));
        QObject::connect(&model, &Model::rowsAboutToBeMoved, moved("aboutToMove"));
        QObject::connect(&model, &Model::rowsMoved, moved("moved"));
        QObject::connect(&model, &Model::countChanged, [this] { entries_ << "count"; });
        QObject::connect(&model, &Model::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to, const QVector<int>& roles) {
                             QStringList texts;
                             for (int role : roles)
                                 texts << QString::number(role);
                             entries_ << QStringLiteral("data(%1,%2,[%3])").arg(from.row()).arg(to.row()).arg(texts.join(','));
                         });
        // Resets and layout changes are recorded although no case expects them, so a model that
        // fell back on them would fail the comparison.
        QObject::connect(&model, &Model::modelAboutToBeReset, [this] { entries_ << "reset"; });
        QObject::connect(&model, &Model::layoutAboutToBeChanged, [this] { entries_ << "layout"; });
    }
    // Hands over what was recorded and leaves the list empty for the next step.
    Strings take() { return std::exchange(entries_, {}); }

private:
    Strings entries_;
};

// Reads objectName, which the fixture sets to A, B and so on, and not the label property.
QStringList labels(const Model& model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.get(row)->objectName();
    return texts;
}

// Rows A, B, C, each made with a parent of its own.
struct Fixture {
    // Must stay the first member: the initialisers below call make(), which uses it as the parent.
    // It is also destroyed last, after the model.
    QObject owner;
    // The arguments are the parent, the display property (none here) and the property that feeds
    // the uid index.
    Model model{nullptr, {}, "uid"};
    Item* a = make("A");
    Item* b = make("B");
    Item* c = make("C");
    Item* stranger = make("X");

    Fixture()
    {
        model.append(a);
        model.append(b);
        model.append(c);
    }
    // "A" gives an item named A with the uid "a", owned by the fixture and not by the model.
    Item* make(const char* name)
    {
        auto* item = new Item(QByteArray(name).toLower(), &owner);
        item->setObjectName(name);
        return item;
    }
};

TEST(QQmlObjectListModel, ChangesNotifyInTheirOrder)
{
    // A plain QObject, to show that the model refuses objects that are not of its item class.
    QObject other;
    struct Case {
        const char* name;
        std::function<void(Fixture&)> act;
        Strings notifications;
        Strings rows;
    };
    // The count signal comes between the announcement and the completion of a change, and moves
    // have none because the count stays the same. A move's destination is the row before which the
    // item goes, counted while it is still in its old place: moving 0 to 2 puts it before row 3,
    // hence (0,0,3), while moving 2 to 0 gives (2,2,0).
    const std::vector<Case> cases{
        {"append", [](Fixture& f) { f.model.append(f.stranger); },
         {"aboutToInsert(3,3)", "count", "inserted(3,3)"}, {"A", "B", "C", "X"}},
        {"prepend", [](Fixture& f) { f.model.prepend(f.stranger); },
         {"aboutToInsert(0,0)", "count", "inserted(0,0)"}, {"X", "A", "B", "C"}},
        {"insert at the end", [](Fixture& f) { f.model.insert(3, f.stranger); },
         {"aboutToInsert(3,3)", "count", "inserted(3,3)"}, {"A", "B", "C", "X"}},
        {"remove a row", [](Fixture& f) { f.model.remove(1); },
         {"aboutToRemove(1,1)", "count", "removed(1,1)"}, {"A", "C"}},
        {"remove an item", [](Fixture& f) { f.model.remove(static_cast<QObject*>(f.c)); },
         {"aboutToRemove(2,2)", "count", "removed(2,2)"}, {"A", "B"}},
        {"clear", [](Fixture& f) { f.model.clear(); }, {"aboutToRemove(0,2)", "count", "removed(0,2)"}, {}},
        {"move 0 to 2", [](Fixture& f) { f.model.move(0, 2); }, {"aboutToMove(0,0,3)", "moved(0,0,3)"},
         {"B", "C", "A"}},
        {"move 2 to 0", [](Fixture& f) { f.model.move(2, 0); }, {"aboutToMove(2,2,0)", "moved(2,2,0)"},
         {"C", "A", "B"}},
        {"a property of a listed item", [](Fixture& f) { f.b->labelChanged(); }, {"data(1,1,[259])"},
         {"A", "B", "C"}},
        // Refused or ignored: nothing changes, nothing is emitted.
        {"append null", [](Fixture& f) { f.model.append(static_cast<QObject*>(nullptr)); }, {}, {"A", "B", "C"}},
        {"append another class", [&](Fixture& f) { f.model.append(&other); }, {}, {"A", "B", "C"}},
        {"append a listed item", [](Fixture& f) { f.model.append(f.a); }, {}, {"A", "B", "C"}},
        {"prepend a listed item", [](Fixture& f) { f.model.prepend(f.c); }, {}, {"A", "B", "C"}},
        {"insert a listed item", [](Fixture& f) { f.model.insert(0, f.b); }, {}, {"A", "B", "C"}},
        {"insert before row 0", [](Fixture& f) { f.model.insert(-1, f.stranger); }, {}, {"A", "B", "C"}},
        {"insert past the end", [](Fixture& f) { f.model.insert(4, f.stranger); }, {}, {"A", "B", "C"}},
        {"remove row -1", [](Fixture& f) { f.model.remove(-1); }, {}, {"A", "B", "C"}},
        {"remove row count", [](Fixture& f) { f.model.remove(3); }, {}, {"A", "B", "C"}},
        {"remove an item not listed", [](Fixture& f) { f.model.remove(static_cast<QObject*>(f.stranger)); }, {},
         {"A", "B", "C"}},
        {"move a row onto itself", [](Fixture& f) { f.model.move(1, 1); }, {}, {"A", "B", "C"}},
        {"move to row count", [](Fixture& f) { f.model.move(0, 3); }, {}, {"A", "B", "C"}},
        {"move from row -1", [](Fixture& f) { f.model.move(-1, 0); }, {}, {"A", "B", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Attached after the fixture has appended its three rows, so those insertions are not in
        // the record.
        Notifications notifications(f.model);
        c.act(f);
        EXPECT_EQ(notifications.take(), c.notifications);
        EXPECT_EQ(labels(f.model), c.rows);
        EXPECT_EQ(f.model.count(), c.rows.size());
    }
    Model empty(nullptr, {}, "uid");
    Notifications notifications(empty);
    // Clearing an empty model must not announce a removal, as there is no valid row range to name.
    empty.clear();
    EXPECT_EQ(notifications.take(), Strings{});
    run_deferred_deletes();
}

TEST(QQmlObjectListModel, WhatLeavesIsDeletedWhateverItsParent)
{
    Fixture f;
    // A QPointer turns null when its object is deleted, whereas the fixture's raw pointers would
    // dangle.
    QPointer<Item> a = f.a, b = f.b, c = f.c;
    // Appending leaves an existing parent alone; the model takes over only when the item leaves.
    EXPECT_EQ(f.a->parent(), &f.owner);
    f.model.remove(0);
    // Removal moves the item under the model, so the model's destruction would delete it even if
    // the deferred delete were not delivered.
    EXPECT_EQ(a->parent(), &f.model);
    f.b->labelChanged();
    run_deferred_deletes();
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    f.model.clear();
    // clear() defers deletion too: the items are out of the list but alive until the events are
    // sent.
    ASSERT_TRUE(b);
    EXPECT_EQ(b->parent(), &f.model);
    run_deferred_deletes();
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);

    // An item without a parent gets the model.
    auto* orphan = new Item();
    // Without a parent nobody would delete the item, so the model adopts it on append.
    f.model.append(orphan);
    EXPECT_EQ(orphan->parent(), &f.model);
}

TEST(QQmlObjectListModel, RemovedItemsNoLongerNotify)
{
    Fixture f;
    Item* b = f.b;
    f.model.remove(static_cast<QObject*>(b));
    Notifications notifications(f.model);
    // The item is still alive here because its deletion is deferred, so emitting is valid; the
    // model must have disconnected from it on removal.
    b->labelChanged();
    EXPECT_EQ(notifications.take(), Strings{});
    run_deferred_deletes();
}

TEST(QQmlObjectListModel, RolesAndData)
{
    Fixture f;
    const auto& m = f.model;
    // Numbering starts at Qt::UserRole, 256, with the item itself, followed by the properties in
    // meta-object order from the inherited objectName on.
    EXPECT_EQ(m.roleNames(), (QHash<int, QByteArray>{{256, "qtObject"}, {257, "objectName"}, {258, "uid"},
                                                      {259, "label"}}));
    EXPECT_EQ(m.roleForName("qtObject"), 256);
    EXPECT_EQ(m.roleForName("label"), 259);
    EXPECT_EQ(m.roleForName("display"), -1);
    EXPECT_EQ(m.data(m.index(1), 256).value<QObject*>(), f.b);
    EXPECT_EQ(m.data(m.index(1), 257).toString(), "B");
    // This model was made without a display property, so the display role has no data.
    EXPECT_FALSE(m.data(m.index(1), Qt::DisplayRole).isValid());
    EXPECT_FALSE(m.data(m.index(1), 300).isValid());
    // The role that yields the item is read-only: a row cannot be given another object through
    // setData.
    EXPECT_FALSE(f.model.setData(m.index(1), QVariant::fromValue<QObject*>(f.a), 256));
    EXPECT_FALSE(f.model.setData(m.index(1), "x", 300));
    EXPECT_TRUE(f.model.setData(m.index(1), "new", 259));
    EXPECT_EQ(f.b->label, "new");
    // A row out of range gives null; 3 is the first one past the end.
    EXPECT_EQ(m.get(-1), nullptr);
    EXPECT_EQ(m.get(3), nullptr);
    EXPECT_EQ(m.getFirst(), f.a);
    EXPECT_EQ(m.getLast(), f.c);
    EXPECT_TRUE(m.contains(f.c));
    EXPECT_FALSE(m.contains(f.stranger));
    EXPECT_EQ(m.indexOf(f.c), 2);
    EXPECT_EQ(m.indexOf(nullptr), -1);
    const QVariantList array = m.toVarArray();
    ASSERT_EQ(array.size(), 3);
    // The elements carry the item's own pointer type and not QObject*, which is what lets
    // value<Item*>() below read them.
    EXPECT_STREQ(array[0].typeName(), "tavin::ext0::qt::test::Item*");
    EXPECT_EQ(array[2].value<Item*>(), f.c);

    Model empty(nullptr, "label", {});
    EXPECT_EQ(empty.getFirst(), nullptr);
    EXPECT_EQ(empty.getLast(), nullptr);
    // Naming a display property adds the role "display" with the number of Qt::DisplayRole, 0; the
    // model above, without one, answered -1.
    EXPECT_EQ(empty.roleForName("display"), 0);
    auto* item = new Item("u");
    item->label = "shown";
    empty.append(item);
    EXPECT_EQ(empty.data(empty.index(0), Qt::DisplayRole).toString(), "shown");
    // "75" is the hex text of "u", the uid of the listed item, so the lookup would succeed if
    // there were an index.
    EXPECT_EQ(empty.get(QStringLiteral("75")), nullptr); // no uid index without a uid role
}

TEST(QQmlObjectListModel, TheDisplayPropertyAlsoRefreshesTheDisplayRole)
{
    Model model(nullptr, "label", {});
    auto* item = new Item();
    model.append(item);
    QVector<int> roles;
    QObject::connect(&model, &Model::dataChanged, [&](auto&, auto&, const QVector<int>& r) { roles = r; });
    item->labelChanged();
    // One change of label has to name both roles that show it, its own 259 and the display role 0,
    // or views bound to either would go stale.
    EXPECT_EQ(roles, (QVector<int>{259, 0}));
}

// The bytes FF 01 are found under "ff01". Hex keeps uids apart that are not valid UTF-8, where
// decoding them as text would make them equal.
TEST(QQmlObjectListModel, UidsKeyByTheirHexText)
{
    Model model(nullptr, {}, "uid");
    // Both decode from UTF-8 to U+FFFD followed by 01.
    auto* first = new Item(QByteArray("\xff\x01", 2));
    // The explicit length 2 takes the bytes as they are, without relying on a terminating zero.
    auto* second = new Item(QByteArray("\xfe\x01", 2));
    model.append(first);
    model.append(second);
    EXPECT_EQ(model.get(QStringLiteral("ff01")), first);
    EXPECT_EQ(model.get(QStringLiteral("fe01")), second);

    // Equal texts share one key: the item attached last holds it.
    auto* twin = new Item(QByteArray("\xff\x01", 2));
    model.append(twin);
    EXPECT_EQ(model.get(QStringLiteral("ff01")), twin);
    model.remove(static_cast<QObject*>(twin));
    // Removing the holder removes the key. The first item has the same uid and is still listed,
    // yet the index does not fall back to it.
    EXPECT_EQ(model.get(QStringLiteral("ff01")), nullptr);

    // A uid that signals a change is keyed anew.
    second->uid = QByteArray("\x0a\xbc", 2);
    // Assigning the member emits nothing, so the signal is sent by hand; it is what makes the
    // model drop the old key and enter the new one.
    second->uidChanged();
    EXPECT_EQ(model.get(QStringLiteral("fe01")), nullptr);
    // Each byte gives two digits, so the leading zero of 0A is part of the key.
    EXPECT_EQ(model.get(QStringLiteral("0abc")), second);
    run_deferred_deletes();
}

TEST(QQmlObjectListModel, AReservedPropertyNameWarnsAndUsesUpItsRole)
{
    // Static because a Qt message handler is a plain function pointer: the lambda cannot capture,
    // and a static needs no capture. It is cleared in case the test runs more than once in a
    // process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    QQmlObjectListModel<Reserved_item> model(nullptr, {}, {});
    // The constructor is what warns, so the previous handler is put back directly after it, before
    // a failed check could print through this one.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, QStringList{
        "Can't have \"index\" as a role name in QQmlObjectListModel<tavin::ext0::qt::test::Reserved_item>"});
    // 258 is missing: the refused property uses up its number, so the roles after it do not shift.
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{{256, "qtObject"}, {257, "objectName"}, {259, "label"}}));
}

// Fixes the signature, parameter names and order of the methods the base class offers to QML.
// Inserting, renaming or reordering one fails here, and an intended change has to be made in this
// list as well.
TEST(QQmlObjectListModelBase, SlotsInMetaMethodOrder)
{
    const QMetaObject& meta = QQmlObjectListModelBase::staticMetaObject;
    EXPECT_STREQ(meta.className(), "tavin::ext0::qt::QQmlObjectListModelBase");
    QStringList methods;
    // Starting at methodOffset() leaves out the methods inherited from Qt's own classes.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        QStringList names;
        for (const QByteArray& name : method.parameterNames())
            names << name;
        // Signature first, then the parameter names after a space, as in "move(int,int) idx,pos";
        // a method without parameters gets no trailing space.
        methods << QString::fromLatin1(method.methodSignature()) + (names.isEmpty() ? "" : " " + names.join(','));
    }
    EXPECT_EQ(methods, (QStringList{"countChanged()", "size()", "count()", "isEmpty()", "contains(QObject*) item",
                                    "indexOf(QObject*) item", "roleForName(QByteArray) name", "clear()",
                                    "append(QObject*) item", "prepend(QObject*) item", "insert(int,QObject*) idx,item",
                                    "move(int,int) idx,pos", "remove(QObject*) item", "remove(int) idx",
                                    "get(int) idx", "get(QString) uid", "getFirst()", "getLast()", "toVarArray()",
                                    "onItemPropertyChanged()"}));
    // The last method is onItemPropertyChanged(), which serves the model itself and is not open to
    // callers.
    EXPECT_EQ(meta.method(meta.methodCount() - 1).access(), QMetaMethod::Protected);
    // propertyOffset() is the first property the base class declares itself.
    const QMetaProperty count = meta.property(meta.propertyOffset());
    EXPECT_STREQ(count.name(), "count");
    EXPECT_FALSE(count.isWritable());
    EXPECT_TRUE(count.hasNotifySignal());
}

} // namespace
} // namespace tavin::ext0::qt::test

#include "q_qml_object_list_model_test.moc"
