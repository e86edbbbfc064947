#pragma once
// tavin::gui::qml::Window_uitl: the QML type "Window_uitl", which gives a
// window the transient parent and icon QML cannot set itself. GUI thread
// only.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace tavin::gui::qml {

class Window_uitl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString icon READ icon WRITE set_icon)
    Q_PROPERTY(QQuickWindow* transientParent READ transient_parent WRITE set_transient_parent)
public:
    explicit Window_uitl(QObject* parent = nullptr);
    ~Window_uitl() override;

    // Sets the window's transient parent to `transientParent` (null clears
    // it) and its icon to `icon`; a null window is left alone.
    Q_INVOKABLE void apply(QQuickWindow* window);

    const QString& icon() const noexcept { return icon_; }
    void set_icon(const QString& icon);
    // Borrowed, not owned.
    QQuickWindow* transient_parent() const noexcept { return transient_parent_; }
    void set_transient_parent(QQuickWindow* window);

private:
    QString icon_;
    // Not owned; a window destroyed meanwhile reads as null.
    QPointer<QQuickWindow> transient_parent_;
};

} // namespace tavin::gui::qml
