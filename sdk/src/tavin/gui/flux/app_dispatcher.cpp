/*
 * Sends actions to listeners one at a time: the outermost dispatch runs the delivery loop, and
 * nested calls only add to its queue.
 */
#include "tavin/gui/flux/app_dispatcher.h"

#include <QQmlEngine>

namespace tavin::gui::flux {

App_dispatcher::App_dispatcher(QObject* parent) : QObject(parent) {}

App_dispatcher::~App_dispatcher() = default;

App_dispatcher* App_dispatcher::of(QQmlEngine* engine) {
    if (engine == nullptr) return nullptr;
    // Module, version and name must match those in register_quick_flux_types(), or the lookup
    // gives -1.
    const int id = qmlTypeId("QuickFlux", 1, 1, "AppDispatcher");
    if (id < 0) return nullptr;
    return engine->singletonInstance<App_dispatcher*>(id);
}

void App_dispatcher::dispatch(const QString& type, const QJSValue& message) {
    queue_.emplace_back(type, message);
    if (delivering_) return;
    delivering_ = true;
    // Cleared however the delivery ends, so a later dispatch is not queued
    // for ever.
    struct Reset {
        App_dispatcher& d;
        ~Reset() {
            d.delivering_ = false;
            d.queue_.clear();
        }
    } reset{*this};
    while (!queue_.empty()) {
        // Taken off the queue before the emit; if a listener throws, the actions still waiting are
        // discarded.
        auto [t, m] = std::move(queue_.front());
        queue_.pop_front();
        Q_EMIT dispatched(t, m);
    }
}

} // namespace tavin::gui::flux
