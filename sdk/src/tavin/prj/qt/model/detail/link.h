#pragma once
// Do not include this file outside prj/qt/model: the link replacement that
// cameras and views share for their linked cameras, intrinsics and
// extrinsics.

#include <memory>

#include <QObject>

namespace tavin::prj::qt::model::detail {

// Links `next` in place of `link` and points the node's link at its node.
// Null or the linked object itself change nothing (false). An old object
// this owner owns is deleted later, not at once: the setter may run inside
// one of its signals. `forward` receives the new object's `changed`,
// `watch` its destruction.
template <typename Object, typename Owner, typename Node>
bool replace_link(Owner* owner, Object*& link, Object* next, std::shared_ptr<Node>& node_link,
                  void (Owner::*forward)(bool), void (Owner::*watch)(QObject*))
{
    if (!next || next == link)
        return false;
    if (link) {
        QObject::disconnect(link, &Object::changed, owner, forward);
        QObject::disconnect(link, &QObject::destroyed, owner, watch);
        if (link->parent() == owner) {
            link->setParent(nullptr);
            link->deleteLater();
        }
    }
    link = next;
    node_link = next->getModel();
    QObject::connect(next, &Object::changed, owner, forward);
    QObject::connect(next, &QObject::destroyed, owner, watch);
    return true;
}

// Links a private object made around the node's current link, after the
// linked object was destroyed; a node link left empty gets a fresh node.
template <typename Object, typename Owner, typename Node>
void fall_back(Owner* owner, Object*& link, std::shared_ptr<Node>& node_link, void (Owner::*forward)(bool),
               void (Owner::*watch)(QObject*))
{
    if (!node_link)
        node_link = std::make_shared<Node>();
    link = new Object(node_link, owner);
    QObject::connect(link, &Object::changed, owner, forward);
    QObject::connect(link, &QObject::destroyed, owner, watch);
}

} // namespace tavin::prj::qt::model::detail
