/*
 * Stores an icon and a transient parent and puts both on a window when apply is called; the
 * setters only store, so a later change reaches a window with the next apply.
 */
#include "tavin/gui/qml/window_uitl.h"

#include <QIcon>
#include <QQuickWindow>

namespace tavin::gui::qml {

Window_uitl::Window_uitl(QObject* parent) : QObject(parent) {}

Window_uitl::~Window_uitl() = default;

void Window_uitl::apply(QQuickWindow* window) {
    if (!window) return;
    window->setTransientParent(transient_parent_);
    window->setIcon(QIcon(icon_));
}

void Window_uitl::set_icon(const QString& icon) {
    if (icon == icon_) return;
    icon_ = icon;
}

void Window_uitl::set_transient_parent(QQuickWindow* window) {
    if (window == transient_parent_) return;
    transient_parent_ = window;
}

} // namespace tavin::gui::qml
