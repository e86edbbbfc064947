#pragma once
// tavin::gui::flux::App_dispatcher: the QML singleton "AppDispatcher" of
// module "QuickFlux" 1.1, one per QML engine. Every action of the QML
// program goes through it: a type name and a message (any JavaScript
// value, undefined allowed).
//
// Delivery order: a dispatch made while no action is being delivered emits
// `dispatched` at once, inside the call. A dispatch made by a listener
// during a delivery is queued and delivered after the current one, to the
// same listeners, so every listener sees actions in one order.
//
// C++ listeners (the application object) find the engine's dispatcher with
// `of` and connect to `dispatched` directly. GUI thread only.

#include <deque>
#include <utility>

#include <QJSValue>
#include <QObject>
#include <QString>

class QQmlEngine;
class QJSEngine;

namespace tavin::gui::flux {

class App_dispatcher : public QObject {
    Q_OBJECT
public:
    explicit App_dispatcher(QObject* parent = nullptr);
    ~App_dispatcher() override;

    // The engine's dispatcher, made on first use and owned by the engine;
    // null when the QuickFlux types are not registered.
    static App_dispatcher* of(QQmlEngine* engine);

    Q_INVOKABLE void dispatch(const QString& type, const QJSValue& message = QJSValue());

Q_SIGNALS:
    void dispatched(const QString& type, const QJSValue& message);

private:
    bool delivering_ = false;
    std::deque<std::pair<QString, QJSValue>> queue_;
};

} // namespace tavin::gui::flux
