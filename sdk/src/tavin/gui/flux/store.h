#pragma once
// tavin::gui::flux::Store: the QML type "Store", a node of the tree of
// stores that hold the QML program's state. It receives every action of its
// `bindSource`, an App_dispatcher or another Store (a child store needs
// none: its parent hands the actions down).
//
// Order of delivery, for each action a store receives:
//   1. its children, in declaration order: a Filter emits `dispatched` when
//      the type matches; a child Store runs these same steps, so its whole
//      subtree sees the action before the next sibling;
//   2. then the store's own `dispatched` signal (what stores bound to this
//      one receive).
// Other children (timers, models, persisters) are kept but get nothing.
// GUI thread only.

#include <QJSValue>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QString>

namespace tavin::gui::flux {

class Store : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<QObject> children READ child_list)
    Q_PROPERTY(QObject* bindSource READ bind_source WRITE set_bind_source NOTIFY bindSourceChanged)
    Q_CLASSINFO("DefaultProperty", "children")
public:
    explicit Store(QObject* parent = nullptr);
    ~Store() override;

    // The QML list "children" (QObject::children stays as it is).
    QQmlListProperty<QObject> child_list();
    QObject* bind_source() const { return bind_source_; }
    // Takes the actions of a dispatcher or a store from now on; anything
    // else is refused with a warning.
    void set_bind_source(QObject* source);

    // Delivers one action as described above.
    Q_INVOKABLE void dispatch(const QString& type, const QJSValue& message = QJSValue());

Q_SIGNALS:
    void bindSourceChanged();
    void dispatched(const QString& type, const QJSValue& message);

private:
    static void append_child(QQmlListProperty<QObject>* list, QObject* child);
    static int child_count(QQmlListProperty<QObject>* list);
    static QObject* child_at(QQmlListProperty<QObject>* list, int index);
    static void clear_children(QQmlListProperty<QObject>* list);

    QList<QObject*> children_;
    QPointer<QObject> bind_source_;
    QMetaObject::Connection source_connection_;
};

} // namespace tavin::gui::flux
