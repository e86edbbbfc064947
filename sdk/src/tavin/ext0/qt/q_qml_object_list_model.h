#pragma once
// tavin::ext0::qt::QQmlObjectListModel<T>: an ordered list of QObjects of
// class T published to QML as a flat list model. Every property of T is a
// role named after it (257 + its index, inherited properties first), role
// 256 "qtObject" hands out the item itself, and a property's notify signal
// becomes dataChanged for that row and role. Items are found by the text of
// their uid property (a QByteArray uid by its lowercase hex text).
//
// The model owns what leaves it: an item removed or cleared is reparented
// to the model and deleted later. An item it already holds is refused, and
// insert or move with an index out of range are ignored. GUI thread only.
//
// The member definitions are in q_qml_object_list_model_impl.h, included
// only where an instantiation is made (once per item class).

#include <QHash>
#include <QList>
#include <QMetaMethod>
#include <QMetaObject>

#include "tavin/ext0/qt/q_qml_object_list_model_base.h"

namespace tavin::ext0::qt {

template <typename T>
class QQmlObjectListModel : public QQmlObjectListModelBase {
public:
    // displayRole: the property served under Qt::DisplayRole (empty: none);
    // uidRole: the property that keys the uid index (empty: no index).
    QQmlObjectListModel(QObject* parent, const QByteArray& displayRole, const QByteArray& uidRole);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    int size() const override;
    int count() const override;
    bool isEmpty() const override;
    bool contains(QObject* item) const override;
    int indexOf(QObject* item) const override;
    int roleForName(const QByteArray& name) const override;
    void clear() override;
    void append(QObject* item) override;
    void prepend(QObject* item) override;
    void insert(int idx, QObject* item) override;
    void move(int idx, int pos) override;
    void remove(QObject* item) override;
    void remove(int idx) override;
    QObject* get(int idx) const override;
    QObject* get(const QString& uid) const override;
    QObject* getFirst() const override;
    QObject* getLast() const override;
    QVariantList toVarArray() const override;

    // For callers that hold a T already: the same steps without the cast.
    void append(T* item);

protected:
    void onItemPropertyChanged() override;

private:
    void insertItem(int row, T* item);
    void removeRow(int row);
    void attachItem(T* item);
    void detachItem(T* item);
    void updateCount();
    void dropUidKey(T* item);
    void keyUid(T* item);
    T* itemAt(const QModelIndex& index) const;
    QByteArray roleName(int role) const;

    int m_count = 0;
    QByteArray m_uidRole;
    QByteArray m_displayRole;
    QMetaObject m_itemMetaObject;
    QMetaMethod m_changeHandler;
    QHash<int, QByteArray> m_roleNames;
    QHash<int, int> m_notifyToRole;
    QList<T*> m_items;
    QHash<QString, T*> m_byUid;
};

} // namespace tavin::ext0::qt
