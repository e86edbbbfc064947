/*
 * Hands the payload of each received message to the sink on the calling thread, unless the atomic
 * flag is off.
 */
#include "tavin/gui/qml/base_type_forwarding_source.h"

#include <exception>
#include <utility>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/core/text.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/sink.h"

namespace tavin::gui::qml {
namespace {

boost::property_tree::ptree transport_only() {
    boost::property_tree::ptree configuration;
    configuration.put("transport", 0);
    return configuration;
}

} // namespace

Base_type_forwarding_source::Base_type_forwarding_source(lyr::Resource_query query, std::shared_ptr<lyr::Sink> sink,
                                                         QObject* parent)
    : QObject(parent), lyr::Source(std::move(query), {}), configuration_(transport_only()), sink_(std::move(sink)) {}

Base_type_forwarding_source::~Base_type_forwarding_source() = default;

void Base_type_forwarding_source::receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>& message) {
    if (!message || !enabled()) return;
    try {
        sink_->deliver(message->base_type_safe());
    } catch (const std::exception& e) {
        // Logged here so that a throwing sink does not unwind into the delivering thread; the
        // message is not retried, and forwarding stays enabled.
        log::Entry(log::Severity::Warning).write(prefix_message(Text("Base_type_forwarding_source"), Text(e.what())));
    }
}

void Base_type_forwarding_source::set_enabled(bool enabled) {
    // The exchange stores the new value and fetches the old in one step, so only a real change
    // emits. Relaxed order is enough, as the flag publishes no other data.
    if (enabled_.exchange(enabled, std::memory_order_relaxed) == enabled) return;
    Q_EMIT enabledChanged(enabled);
}

} // namespace tavin::gui::qml
