/*
 * Keeps a list of QObjects, a uid index and the signal connections in step while telling views of
 * each change. The constructor derives the role tables from the item class's properties;
 * insertions then pass through insertItem() and attachItem(), single removals through removeRow()
 * and detachItem(), and clear() does the same work for all rows at once. Item notify signals come
 * back through onItemPropertyChanged(), which turns the signal index into a role. List changes
 * must stay between the matching begin and end calls, with m_count brought up to date before the
 * end call.
 */
#pragma once
// Member definitions of QQmlObjectListModel<T>. Include this only in the
// one file that instantiates the model for an item class.

#include <QMetaProperty>
#include <QSet>
#include <QVector>
#include <QVariant>
#include <QtDebug>

#include "tavin/ext0/qt/q_qml_object_list_model.h"

namespace tavin::ext0::qt {

namespace detail {

// Names QML gives a meaning of its own inside a delegate.
inline const QSet<QByteArray>& reserved_role_names()
{
    static const QSet<QByteArray> names{"id", "index", "class", "model", "modelData"};
    return names;
}

// A QByteArray uid keys by its lowercase hex text: decoding the bytes as
// UTF-8 would give distinct uids one key.
inline QString uid_text(const QVariant& value)
{
    // For example, the single bytes 0xC3 and 0xFF are both invalid UTF-8 and would decode to the
    // same replacement character; as hex they stay apart as "c3" and "ff".
    if (value.userType() == QMetaType::QByteArray)
        return QString::fromLatin1(value.toByteArray().toHex());
    return value.toString();
}

} // namespace detail

template <typename T>
QQmlObjectListModel<T>::QQmlObjectListModel(QObject* parent, const QByteArray& displayRole, const QByteArray& uidRole)
    : QQmlObjectListModelBase(parent), m_uidRole(uidRole), m_displayRole(displayRole),
      m_itemMetaObject(T::staticMetaObject)
{
    const auto& reserved = detail::reserved_role_names();
    static const QByteArray class_text =
        QByteArrayLiteral("QQmlObjectListModel<") + T::staticMetaObject.className() + '>';
    // The template has no Q_OBJECT of its own, so this finds the slot declared in the base;
    // invoking it reaches the override here because the slot is virtual.
    m_changeHandler = metaObject()->method(metaObject()->indexOfSlot("onItemPropertyChanged()"));
    if (!m_displayRole.isEmpty())
        m_roleNames.insert(Qt::DisplayRole, QByteArrayLiteral("display"));
    m_roleNames.insert(Qt::UserRole, QByteArrayLiteral("qtObject"));
    for (int i = 0; i < m_itemMetaObject.propertyCount(); ++i) {
        const QMetaProperty property = m_itemMetaObject.property(i);
        const QByteArray name(property.name());
        // Property 0 of a QObject is objectName, so it gets role 257, and the first property of a
        // direct QObject subclass gets 258. A reserved name is skipped but still uses up its
        // number, which keeps role and property index convertible.
        const int role = Qt::UserRole + 1 + i;
        if (reserved.contains(name)) {
            qWarning() << "Can't have" << name << "as a role name in" << class_text.constData();
            continue;
        }
        m_roleNames.insert(role, name);
        if (property.hasNotifySignal())
            m_notifyToRole.insert(property.notifySignalIndex(), role);
    }
}

template <typename T>
int QQmlObjectListModel<T>::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

template <typename T>
QHash<int, QByteArray> QQmlObjectListModel<T>::roleNames() const
{
    return m_roleNames;
}

template <typename T>
T* QQmlObjectListModel<T>::itemAt(const QModelIndex& index) const
{
    const int row = index.row();
    return row >= 0 && row < m_items.size() ? m_items.at(row) : nullptr;
}

template <typename T>
QByteArray QQmlObjectListModel<T>::roleName(int role) const
{
    // The display role is published to QML as "display", but reads and writes need the property
    // behind it, so it must not go through m_roleNames.
    return role == Qt::DisplayRole ? m_displayRole : m_roleNames.value(role);
}

template <typename T>
QVariant QQmlObjectListModel<T>::data(const QModelIndex& index, int role) const
{
    T* item = itemAt(index);
    const QByteArray name = roleName(role);
    if (!item || name.isEmpty())
        return {};
    if (role == Qt::UserRole)
        return QVariant::fromValue(static_cast<QObject*>(item));
    return item->property(name.constData());
}

template <typename T>
bool QQmlObjectListModel<T>::setData(const QModelIndex& index, const QVariant& value, int role)
{
    T* item = itemAt(index);
    const QByteArray name = roleName(role);
    if (!item || role == Qt::UserRole || name.isEmpty())
        return false;
    // No dataChanged is emitted here: it follows from the property's notify signal through
    // onItemPropertyChanged().
    return item->setProperty(name.constData(), value);
}

template <typename T>
int QQmlObjectListModel<T>::size() const
{
    return m_count;
}

template <typename T>
int QQmlObjectListModel<T>::count() const
{
    return m_count;
}

template <typename T>
bool QQmlObjectListModel<T>::isEmpty() const
{
    return m_items.isEmpty();
}

template <typename T>
bool QQmlObjectListModel<T>::contains(QObject* item) const
{
    T* typed = qobject_cast<T*>(item);
    return typed && m_items.contains(typed);
}

template <typename T>
int QQmlObjectListModel<T>::indexOf(QObject* item) const
{
    T* typed = qobject_cast<T*>(item);
    return typed ? m_items.indexOf(typed) : -1;
}

template <typename T>
int QQmlObjectListModel<T>::roleForName(const QByteArray& name) const
{
    return m_roleNames.key(name, -1);
}

template <typename T>
void QQmlObjectListModel<T>::clear()
{
    if (m_items.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_items.size() - 1);
    // Deletion is deferred, so code still running with an item can finish; disconnecting first
    // keeps late signals of a removed item from reaching the model.
    for (T* item : qAsConst(m_items)) {
        item->setParent(this);
        disconnect(this, nullptr, item, nullptr);
        disconnect(item, nullptr, this, nullptr);
        dropUidKey(item);
        item->deleteLater();
    }
    m_items.clear();
    updateCount();
    endRemoveRows();
}

template <typename T>
void QQmlObjectListModel<T>::append(QObject* item)
{
    append(qobject_cast<T*>(item));
}

template <typename T>
void QQmlObjectListModel<T>::append(T* item)
{
    insertItem(m_items.size(), item);
}

template <typename T>
void QQmlObjectListModel<T>::prepend(QObject* item)
{
    insertItem(0, qobject_cast<T*>(item));
}

template <typename T>
void QQmlObjectListModel<T>::insert(int idx, QObject* item)
{
    insertItem(idx, qobject_cast<T*>(item));
}

// A second entry of one item would be deleted while still listed: refused.
template <typename T>
void QQmlObjectListModel<T>::insertItem(int row, T* item)
{
    // A row equal to the size is valid and appends: with three items, rows 0 to 3 are accepted. A
    // null item, also the result of a failed cast in the callers, is ignored.
    if (!item || row < 0 || row > m_items.size() || m_items.contains(item))
        return;
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(row, item);
    attachItem(item);
    updateCount();
    endInsertRows();
}

// One move notification: a removal and an insertion nested into each other
// confuse views and proxies.
template <typename T>
void QQmlObjectListModel<T>::move(int idx, int pos)
{
    const int n = m_items.size();
    if (idx == pos || idx < 0 || idx >= n || pos < 0 || pos >= n)
        return;
    // Qt wants the row before which the item lands, counted before the move, while QList::move()
    // takes the final index. In A B C D, moving 1 to 3 passes 4 and gives A C D B; moving 3 to 1
    // passes 1.
    beginMoveRows(QModelIndex(), idx, idx, QModelIndex(), pos > idx ? pos + 1 : pos);
    m_items.move(idx, pos);
    endMoveRows();
}

template <typename T>
void QQmlObjectListModel<T>::remove(QObject* item)
{
    T* typed = qobject_cast<T*>(item);
    if (!typed)
        return;
    const int row = m_items.indexOf(typed);
    if (row >= 0)
        removeRow(row);
}

template <typename T>
void QQmlObjectListModel<T>::remove(int idx)
{
    if (idx >= 0 && idx < m_items.size())
        removeRow(idx);
}

template <typename T>
void QQmlObjectListModel<T>::removeRow(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    T* item = m_items.takeAt(row);
    detachItem(item);
    updateCount();
    endRemoveRows();
}

template <typename T>
QObject* QQmlObjectListModel<T>::get(int idx) const
{
    return idx >= 0 && idx < m_items.size() ? m_items.at(idx) : nullptr;
}

template <typename T>
QObject* QQmlObjectListModel<T>::get(const QString& uid) const
{
    return m_byUid.value(uid, nullptr);
}

template <typename T>
QObject* QQmlObjectListModel<T>::getFirst() const
{
    return m_items.isEmpty() ? nullptr : m_items.first();
}

template <typename T>
QObject* QQmlObjectListModel<T>::getLast() const
{
    return m_items.isEmpty() ? nullptr : m_items.last();
}

template <typename T>
QVariantList QQmlObjectListModel<T>::toVarArray() const
{
    QVariantList list;
    list.reserve(m_items.size());
    for (T* item : m_items)
        list.append(QVariant::fromValue(item));
    return list;
}

template <typename T>
void QQmlObjectListModel<T>::onItemPropertyChanged()
{
    // sender() and senderSignalIndex() mean something only while a signal is being delivered; on a
    // direct call the item is null and nothing happens.
    T* item = qobject_cast<T*>(sender());
    const int row = item ? m_items.indexOf(item) : -1;
    const int role = m_notifyToRole.value(senderSignalIndex(), -1);
    if (row >= 0 && role >= 0) {
        QVector<int> roles{role};
        // The same property is also served under the display role, so views reading that one need
        // to be told as well.
        if (!m_displayRole.isEmpty() && m_roleNames.value(role) == m_displayRole)
            roles.append(Qt::DisplayRole);
        const QModelIndex changed = index(row, 0);
        Q_EMIT dataChanged(changed, changed, roles);
    }
    // The index holds the text read earlier, so a changed uid must be keyed again or get() would
    // still answer to the old one.
    if (item && !m_uidRole.isEmpty() && role >= 0 && m_roleNames.value(role) == m_uidRole)
        keyUid(item);
}

template <typename T>
void QQmlObjectListModel<T>::attachItem(T* item)
{
    // An item that already has a parent keeps it while listed; detachItem() takes it over on
    // removal.
    if (!item->parent())
        item->setParent(this);
    const QMetaObject* meta = item->metaObject();
    // Signal indexes taken from T also hold for a subclass, because a meta-object numbers
    // inherited methods first.
    for (auto it = m_notifyToRole.cbegin(); it != m_notifyToRole.cend(); ++it)
        connect(item, meta->method(it.key()), this, m_changeHandler, Qt::UniqueConnection);
    if (!m_uidRole.isEmpty())
        keyUid(item);
}

template <typename T>
void QQmlObjectListModel<T>::detachItem(T* item)
{
    item->setParent(this);
    disconnect(this, nullptr, item, nullptr);
    disconnect(item, nullptr, this, nullptr);
    if (!m_uidRole.isEmpty())
        dropUidKey(item);
    item->deleteLater();
}

template <typename T>
void QQmlObjectListModel<T>::dropUidKey(T* item)
{
    // Searches by item, not by key: after a uid change the old key can no longer be read from the
    // item. It also leaves alone an entry that another item with the same uid has taken over. The
    // first hit is enough, since keyUid() keeps at most one entry per item.
    for (auto it = m_byUid.begin(); it != m_byUid.end(); ++it) {
        if (it.value() == item) {
            m_byUid.erase(it);
            return;
        }
    }
}

template <typename T>
void QQmlObjectListModel<T>::keyUid(T* item)
{
    dropUidKey(item);
    const QString key = detail::uid_text(item->property(m_uidRole.constData()));
    // An item with an empty uid stays listed but cannot be found by uid. When two items share a
    // uid, the one keyed last replaces the other in the index.
    if (!key.isEmpty())
        m_byUid.insert(key, item);
}

template <typename T>
void QQmlObjectListModel<T>::updateCount()
{
    // m_count is the size last announced, so countChanged is emitted only when the number really
    // differs. It is set before the signal, so handlers that read count get the new value.
    if (m_items.size() != m_count) {
        m_count = m_items.size();
        Q_EMIT countChanged();
    }
}

} // namespace tavin::ext0::qt
