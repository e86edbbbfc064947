/*
 * Passes each action down a tree of filters and stores, then announces it to whatever is bound to
 * this store. Actions enter through the bound source's signal, from a parent store or by a direct
 * call, and all take the same path through dispatch(). The static functions let the QML engine
 * edit the child list.
 */
#include "tavin/gui/flux/store.h"

#include "tavin/gui/flux/app_dispatcher.h"
#include "tavin/gui/flux/filter.h"

namespace tavin::gui::flux {

Store::Store(QObject* parent) : QObject(parent) {}

Store::~Store() = default;

QQmlListProperty<QObject> Store::child_list() {
    // The data pointer is unused; the callbacks find their store through list->object.
    return QQmlListProperty<QObject>(this, nullptr, &Store::append_child, &Store::child_count, &Store::child_at,
                                     &Store::clear_children);
}

void Store::set_bind_source(QObject* source) {
    if (source == bind_source_) return;
    // The old source goes first, whatever the new one is; otherwise the store would receive
    // actions from both.
    QObject::disconnect(source_connection_);
    source_connection_ = {};
    bind_source_ = nullptr;
    if (auto* dispatcher = qobject_cast<App_dispatcher*>(source))
        source_connection_ = connect(dispatcher, &App_dispatcher::dispatched, this, &Store::dispatch);
    else if (auto* store = qobject_cast<Store*>(source))
        source_connection_ = connect(store, &Store::dispatched, this, &Store::dispatch);
    else if (source != nullptr)
        qWarning("Store: bindSource must be AppDispatcher or a Store; ignored");
    // Set only if a connection was made, so after a refused object the property reads null. A null
    // source unbinds without a warning.
    if (source_connection_) bind_source_ = source;
    Q_EMIT bindSourceChanged();
}

void Store::dispatch(const QString& type, const QJSValue& message) {
    // A copy: a handler may add or remove children.
    const QList<QObject*> children = children_;
    // Children of other types match neither cast and are passed over.
    for (QObject* child : children) {
        if (auto* filter = qobject_cast<Filter*>(child))
            filter->dispatch(type, message);
        else if (auto* store = qobject_cast<Store*>(child))
            store->dispatch(type, message);
    }
    Q_EMIT dispatched(type, message);
}

void Store::append_child(QQmlListProperty<QObject>* list, QObject* child) {
    auto* self = static_cast<Store*>(list->object);
    self->children_.append(child);
    // Dropped from the list when destroyed, so delivery never meets a
    // dangling child.
    connect(child, &QObject::destroyed, self, [self, child] { self->children_.removeAll(child); });
}

int Store::child_count(QQmlListProperty<QObject>* list) {
    return static_cast<Store*>(list->object)->children_.size();
}

QObject* Store::child_at(QQmlListProperty<QObject>* list, int index) {
    // An index out of range gives null.
    return static_cast<Store*>(list->object)->children_.value(index);
}

// Empties the list without deleting the children.
void Store::clear_children(QQmlListProperty<QObject>* list) { static_cast<Store*>(list->object)->children_.clear(); }

} // namespace tavin::gui::flux
