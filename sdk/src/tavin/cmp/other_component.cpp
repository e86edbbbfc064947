/*
 * Decides whether an output message may leave the component. Each of the three send functions runs
 * a chain of checks; the first that fails logs its reason through dropped() and returns false, and
 * a message that passes them all goes to emit_output. Own and derived messages are stamped with a
 * time and this component's id on the way, while a forwarded message goes out unchanged. The
 * functions share the limiter in drop_log_, which has its own mutex.
 */
#include "tavin/cmp/other_component.h"

#include <mutex>

#include "tavin/log/entry.h"
#include "tavin/log/rate_limiter.h"

namespace tavin::cmp {

namespace {

// The derived and forwarding paths need a mode with inputs, since they compare the output's
// timestamp with that of an input message.
bool takes_input(Processing_mode mode) noexcept {
    return mode == Processing_mode::Concurrent || mode == Processing_mode::Sequential;
}

// A component that drops outputs usually drops many: fold them.
constexpr long drop_log_interval_seconds = 5;

} // namespace

struct Other_component::Drop_log {
    std::mutex mutex;
    log::Rate_limiter limiter{boost::posix_time::seconds(drop_log_interval_seconds)};
};

Other_component::Other_component() : drop_log_(std::make_unique<Drop_log>()) {}

Other_component::Other_component(const Property_id_to_value_map& values)
    : Component(values), drop_log_(std::make_unique<Drop_log>()) {}

// Defined here, where Drop_log is a complete type, because unique_ptr needs the full type to
// delete it.
Other_component::~Other_component() = default;

// The result is false in every case, so a check can log and leave with a single return statement.
bool Other_component::dropped(const std::string& output_pipe_id, const char* reason) {
    log::Entry entry(log::Severity::Debug);
    {
        // The lock covers the limiter alone. Formatting and writing happen after it is released,
        // so a slow log does not hold up other threads that report drops.
        std::lock_guard lock(drop_log_->mutex);
        drop_log_->limiter.apply(entry);
    }
    if (entry.enabled)
        entry.write(make_log_text(
            format(Text::format("Output message not sent on pipe '%s': %s."), output_pipe_id, reason)));
    return false;
}

bool Other_component::send_own_output(const std::shared_ptr<Message>& message, const std::string& output_pipe_id,
                                      bool sole_holder) {
    if (!message) return dropped(output_pipe_id, "the message is null");
    if (!get_component_info().output_pipe_accepts(output_pipe_id, message))
        return dropped(output_pipe_id, "the pipe does not accept the message's type");
    if (!message->synchronization_timestamp()) return dropped(output_pipe_id, "the message has no timestamp");
    // A source id marks a message as sent. The id set below makes a second call with the same
    // message end here.
    if (!message->source_instance_id().empty()) return dropped(output_pipe_id, "the message was sent before");
    // The two calls that follow change the message in place, so another holder would see its time
    // and source id change.
    if (!sole_holder) return dropped(output_pipe_id, "the message is shared");
    message->renew_synchronization_timestamp();
    message->set_source_instance_id(get_common_values().instance_id);
    // The null input tells emit_output that no input message caused this output.
    emit_output(output_pipe_id, nullptr, message);
    return true;
}

bool Other_component::send_derived_output(const std::string& input_pipe_id, const Message_ptr& input_message,
                                          const std::shared_ptr<Message>& output_message,
                                          const std::string& output_pipe_id, bool sole_holder) {
    const auto& info = get_component_info();
    if (!takes_input(info.processing_mode())) return dropped(output_pipe_id, "the component takes no input");
    if (!info.input_pipe_accepts(input_pipe_id, input_message))
        return dropped(output_pipe_id, "the input pipe does not accept the input message");
    if (!output_message) return dropped(output_pipe_id, "the message is null");
    if (!info.output_pipe_accepts(output_pipe_id, output_message))
        return dropped(output_pipe_id, "the pipe does not accept the message's type");
    const auto& input_time = input_message->synchronization_timestamp();
    const auto& output_time = output_message->synchronization_timestamp();
    if (!input_time || !output_time) return dropped(output_pipe_id, "a message has no timestamp");
    // Equal times pass, only an older output is refused: with an input stamped 10:00:05, an output
    // stamped 10:00:04 existed before the input and cannot have been derived from it.
    if (output_time->time() < input_time->time())
        return dropped(output_pipe_id, "the message is older than its input");
    if (!output_message->source_instance_id().empty())
        return dropped(output_pipe_id, "the message was sent before");
    if (!sole_holder) return dropped(output_pipe_id, "the message is shared");
    // The output takes over its input's time, replacing its own, so results derived from one input
    // can be matched by timestamp further down. This has to follow the age check, which needs the
    // original time.
    output_message->copy_synchronization_timestamp(*input_message);
    output_message->set_source_instance_id(get_common_values().instance_id);
    emit_output(output_pipe_id, input_message, output_message);
    return true;
}

// Sends an existing message on without changing it, which is why it needs no sole holder and
// accepts a message that already has a source id.
bool Other_component::forward_output_message(const std::string& input_pipe_id, const Message_ptr& input_message,
                                             const Message_ptr& message, const std::string& output_pipe_id) {
    const auto& info = get_component_info();
    if (!takes_input(info.processing_mode())) return dropped(output_pipe_id, "the component takes no input");
    if (!info.input_pipe_accepts(input_pipe_id, input_message))
        return dropped(output_pipe_id, "the input pipe does not accept the input message");
    if (!message) return dropped(output_pipe_id, "the message is null");
    if (!info.output_pipe_accepts(output_pipe_id, message))
        return dropped(output_pipe_id, "the pipe does not accept the message's type");
    const auto& input_time = input_message->synchronization_timestamp();
    const auto& time = message->synchronization_timestamp();
    if (!input_time || !time) return dropped(output_pipe_id, "a message has no timestamp");
    // Equality is required here, not just an order, because the message is not restamped: a
    // differing time would go out as it is.
    if (time->time() != input_time->time())
        return dropped(output_pipe_id, "the message's timestamp differs from its input's");
    // A message that carries another component's id may pass and keeps that id; one with this
    // component's own id has already been sent from here.
    if (message->source_instance_id() == get_common_values().instance_id)
        return dropped(output_pipe_id, "the message came from this component");
    emit_output(output_pipe_id, input_message, message);
    return true;
}

} // namespace tavin::cmp
