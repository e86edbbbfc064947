/*
 * Runs the life cycle of a component and passes messages from its input pipes to the overridable
 * do_ functions and on to its output signals. States go from Uninitialized through Initialized to
 * Started, and back through Stopping. Two locks guard this: the processing lock covers message
 * handling and the state lock covers state changes, taken in that order where both are needed.
 * Exceptions from the derived class are logged and become a failed result; for messages they are
 * also sent to the outputs as error messages.
 */
#include "tavin/cmp/component.h"

#include <exception>

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/error_message.h"
#include "tavin/cmp/pimpl/property_manager.h"
#include "tavin/cmp/pimpl/unblocking_blocking_runnable_list_wrapper.h"
#include "tavin/cmp/property_id_to_value_map.h"
#include "tavin/core/subject.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/log/entry.h"

namespace tavin::cmp {

namespace {

void log_error(const Text& text) { log::Entry(log::Severity::Error).write(text); }

// The modes in which process delivers messages. In other modes send_process_error_message emits
// nothing.
bool takes_input(Processing_mode mode) noexcept {
    return mode == Processing_mode::Concurrent || mode == Processing_mode::Sequential;
}

bool is_error_message(const Message& message) {
    const auto& type = message.get_type_id();
    return type == Process_error_message::type_id() || type == Autonomous_error_message::type_id();
}

} // namespace

// The property manager has to exist before add_common_properties, which adds its properties
// through this object.
Component::Component() : properties_(std::make_unique<pimpl::Property_manager>()) {
    add_common_properties(common_values_, *this);
}

Component::Component(const Property_id_to_value_map& values)
    : properties_(std::make_unique<pimpl::Property_manager>()) {
    // The map is read before the properties are added, so its texts become their defaults. A
    // missing id or an unknown failure-handling key throws and the component is not constructed.
    read_common_values(common_values_, values);
    add_common_properties(common_values_, *this);
}

Component::~Component() {
    // The wrapper stops any runners still kept before the rest goes.
    wrapper_.reset();
}

void Component::add_property(const std::string& id, std::unique_ptr<Property> property) {
    properties_->add(id, Property_ptr(std::move(property)));
}

void Component::replace_property(const std::string& id, std::unique_ptr<Property> property) {
    properties_->replace(id, Property_ptr(std::move(property)));
}

void Component::add_shared_property(const std::string& id, Property_ptr property) {
    properties_->add(id, std::move(property));
}

void Component::replace_shared_property(const std::string& id, Property_ptr property) {
    properties_->replace(id, std::move(property));
}

Property_access& Component::get_property_access() noexcept { return *properties_; }
const Property_access& Component::get_property_access() const noexcept { return *properties_; }

// An atomic read without the state lock, so it can be called from code that already holds the
// component's locks.
Component_state Component::get_state() const { return state_.load(std::memory_order_acquire); }

bool Component::is_started() const { return get_state() == Component_state::Started; }

// Holding the processing lock keeps messages out during initialization. An Initialized component
// may be initialized again, but one that is Started or Stopping is refused without a log entry.
bool Component::initialize(const Initialization_context& context) {
    Change_notifying_lock processing(processing_subject_, Component_change_event::Life_cycle_changed);
    Change_notifying_lock state(state_subject_, Component_change_event::Life_cycle_changed);
    if (state_ == Component_state::Stopping || state_ == Component_state::Started) return false;
    // Set first so that a do_initialize that returns false leaves the component Uninitialized,
    // even if it was Initialized before.
    state_ = Component_state::Uninitialized;
    try {
        output_pipe_signals();
        // Properties may have been changed since construction, for example by set_instance_id. The
        // record is refreshed before do_initialize so that messages and log texts carry the
        // current id.
        read_common_values(common_values_, *properties_);
        // Drops the runnables of an earlier initialization. Without this they would survive when
        // get_runnables now returns an empty list.
        wrapper_.reset();
        if (do_initialize(context)) {
            state_ = Component_state::Initialized;
            auto runnables = get_runnables(context);
            if (!runnables.empty())
                wrapper_ = std::make_shared<pimpl::Unblocking_blocking_runnable_list_wrapper>(
                    std::move(runnables), ext::bst::asio::Io_service_context::instance());
        }
    } catch (const std::exception& exception) {
        // Needed because get_runnables and the wrapper are reached with the state already
        // Initialized; an exception there has to take it back.
        state_ = Component_state::Uninitialized;
        log_error(make_log_text(format(Text::format("Exception during initialization: %s"), exception.what())));
    }
    if (state_ != Component_state::Initialized) log_error(make_log_text(Text::format("Unable to initialize.")));
    return state_ == Component_state::Initialized;
}

// Starting a started component succeeds without calling do_start again. If do_start returns false
// or throws, the state stays Initialized and start can be tried again.
bool Component::start() {
    Change_notifying_lock processing(processing_subject_, Component_change_event::Life_cycle_changed);
    Change_notifying_lock state(state_subject_, Component_change_event::Life_cycle_changed);
    if (state_ == Component_state::Started) return true;
    if (state_ != Component_state::Initialized) return false;
    try {
        if (do_start()) {
            // The state changes before the runnables run, so a runnable that asks is_started from
            // its first moment gets true.
            state_ = Component_state::Started;
            if (wrapper_) wrapper_->run();
        }
    } catch (const std::exception& exception) {
        log_error(make_log_text(format(Text::format("Exception during start: %s"), exception.what())));
    }
    if (state_ != Component_state::Started) log_error(make_log_text(Text::format("Unable to start.")));
    return state_ == Component_state::Started;
}

// Works in three steps: mark the component as Stopping, end the runnables without holding a lock,
// then take both locks and call do_stop. A component that was not started gives true without
// do_stop being called.
bool Component::stop() {
    bool was_started = false;
    std::shared_ptr<pimpl::Unblocking_blocking_runnable_list_wrapper> wrapper;
    {
        // Takes just the state lock, so the mark is set without waiting for a message in progress.
        // Process calls that check is_started after this point return false.
        Change_notifying_lock state(state_subject_, Component_change_event::Life_cycle_changed);
        if (state_ == Component_state::Started) {
            state_ = Component_state::Stopping;
            was_started = true;
            // The copied pointer keeps the wrapper alive after the lock is released. It is stopped
            // without locks because a runnable may need them in order to end.
            wrapper = wrapper_;
        }
    }
    // No new processing starts now; the runnables end before do_stop.
    if (wrapper) wrapper->stop();

    // Taking the processing lock waits for messages that passed the is_started check before the
    // mark was set, so do_stop does not run alongside do_process.
    Change_notifying_lock processing(processing_subject_, Component_change_event::Life_cycle_changed);
    Change_notifying_lock state(state_subject_, Component_change_event::Life_cycle_changed);
    // Only the call that made the change from Started runs do_stop; a second concurrent stop skips
    // it and reports the state it finds.
    if (was_started) {
        try {
            // If do_stop returns false or throws, the state stays Stopping. From there initialize
            // and start both refuse.
            if (do_stop()) state_ = Component_state::Initialized;
        } catch (const std::exception& exception) {
            log_error(make_log_text(format(Text::format("Exception during stop: %s"), exception.what())));
        }
        if (state_ != Component_state::Initialized) log_error(make_log_text(Text::format("Unable to stop.")));
    }
    return state_ == Component_state::Uninitialized || state_ == Component_state::Initialized;
}

// Ends the runnables without changing the state: a started component remains Started and still
// accepts messages.
void Component::stop_runnables() {
    std::shared_ptr<pimpl::Unblocking_blocking_runnable_list_wrapper> wrapper;
    {
        Component_change_subject::Read_scope state(state_subject_);
        wrapper = wrapper_;
    }
    // Outside the lock: a runnable may take the component's locks while it
    // ends.
    if (wrapper) wrapper->stop();
}

// The processing mode decides how messages may overlap. Concurrent mode takes a read scope, so
// several calls can run together; Sequential mode takes the changing lock and handles one message
// at a time. Other modes refuse the message.
bool Component::process(const std::string& input_pipe_id, const Message_ptr& message,
                        const std::string& sender_instance_id) {
    switch (get_component_info().processing_mode()) {
    case Processing_mode::Concurrent: {
        Component_change_subject::Read_scope processing(processing_subject_);
        // Checked after the lock is taken, not before. Otherwise a stop could complete between the
        // check and the processing, and do_process would run on a stopped component.
        if (!is_started()) return false;
        return check_input_and_process(input_pipe_id, message, sender_instance_id, false);
    }
    case Processing_mode::Sequential: {
        Change_notifying_lock processing(processing_subject_, Component_change_event::Message_processed);
        if (!is_started()) return false;
        return check_input_and_process(input_pipe_id, message, sender_instance_id, true);
    }
    default:
        return false;
    }
}

// The caller must hold the processing lock that suits the sequential flag. The message is checked
// against the pipe's declared types first, so the do_ functions see only messages the pipe
// accepts.
bool Component::check_input_and_process(const std::string& input_pipe_id, const Message_ptr& message,
                                        const std::string& sender_instance_id, bool sequential) {
    const auto& info = get_component_info();
    if (!info.input_pipe_accepts(input_pipe_id, message)) {
        // The null test protects is_error_message, which dereferences its argument. A null message
        // that the pipe refuses is reported as having an incorrect type.
        if (message && is_error_message(*message)) {
            // Errors from upstream travel on, whatever the outputs declare.
            for (const auto& [output_pipe_id, pipe] : info.output_pipes()) emit_output(output_pipe_id, message, message);
            return true;
        }
        return report_process_error(input_pipe_id, message, Text::format("Input message has incorrect type."));
    }
    try {
        return sequential ? do_process_sequentially(input_pipe_id, message, sender_instance_id)
                          : do_process(input_pipe_id, message, sender_instance_id);
    } catch (const std::exception& exception) {
        // A failure is reported twice on purpose: in the log, and as an error message on the
        // output pipes. The call then returns false, and the component stays Started.
        log_error(make_log_text(
            format(Text::format("Exception while processing an input message: %s"), exception.what())));
        return report_process_exception(input_pipe_id, message, exception);
    }
}

// May be called before initialize, since the signal map is built on demand. The lock keeps process
// calls out while the slot is added. An output pipe id that the component does not declare makes
// at() throw std::out_of_range.
Connection Component::connect_output_pipe(const std::string& output_pipe_id, Output_slot slot) {
    Change_notifying_lock processing(processing_subject_, Component_change_event::Output_connected);
    output_pipe_signals();
    return output_signals_->at(output_pipe_id).output_and_sender.connect(std::move(slot));
}

void Component::do_process_rpc(const System_message&) {}

bool Component::do_initialize(const Initialization_context&) { return true; }

// An empty list means that no wrapper is created, so start and stop have no runnables to handle.
Component::Runnables Component::get_runnables(const Initialization_context&) { return {}; }

bool Component::do_start() { return true; }

bool Component::do_stop() { return true; }

// A component that takes input must override the function for its mode; otherwise its accepted
// messages end here as errors on the outputs.
bool Component::do_process(const std::string& input_pipe_id, const Message_ptr& message, const std::string&) {
    return report_process_error(input_pipe_id, message, Text::format("Message processing not implemented."));
}

bool Component::do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                        const std::string&) {
    return report_process_error(input_pipe_id, message, Text::format("Message processing not implemented."));
}

// Sends one error message to each declared output pipe. The result is always false, so a
// processing function can report and fail in a single return statement; without outputs nothing
// but the false remains.
bool Component::report_process_error(const std::string& input_pipe_id, const Message_ptr& input_message,
                                     const Text& text) {
    for (const auto& [output_pipe_id, pipe] : get_component_info().output_pipes())
        send_process_error_message(input_pipe_id, input_message, text, output_pipe_id);
    return false;
}

// The error message carries the input message, its pipe and the id of this instance, so a receiver
// can trace what failed and where. False is returned whether or not something was emitted.
bool Component::send_process_error_message(const std::string& input_pipe_id, const Message_ptr& input_message,
                                           const Text& text, const std::string& output_pipe_id) {
    if (takes_input(get_component_info().processing_mode())) {
        Message_ptr error = std::make_shared<const Process_error_message>(input_pipe_id, input_message,
                                                                          common_values_.instance_id, text);
        emit_output(output_pipe_id, input_message, error);
    }
    return false;
}

// For errors that no input message caused, such as one found by a runnable. The input is therefore
// null, and the processing mode is not checked.
bool Component::send_autonomous_error_message(const Text& text, const std::string& output_pipe_id) {
    Message_ptr error = std::make_shared<const Autonomous_error_message>(common_values_.instance_id, text);
    emit_output(output_pipe_id, nullptr, error);
    return false;
}

bool Component::report_process_exception(const std::string& input_pipe_id, const Message_ptr& input_message,
                                          const std::exception& exception) {
    return report_process_error(input_pipe_id, input_message,
                                format(Text::format("Exception while processing input message: %s"), exception.what()));
}

// Names the component and the instance in front of the text: display name "Base Type Writer" and
// id "w1" give the prefix Base Type Writer 'w1'.
Text Component::make_log_text(const Text& text) const {
    return prefix_message(
        format(Text::format("%s '%s'"), get_component_info().display_name().text, common_values_.instance_id), text);
}

// Outgoing messages of this class, errors included, pass through here, which adds the instance id
// as sender.
void Component::emit_output(const std::string& output_pipe_id, const Message_ptr& input, const Message_ptr& output) {
    Output_pipe_signals::emit(output_pipe_signals(), output_pipe_id, input, output, common_values_.instance_id);
}

// Built on first use because the pipes come from get_component_info, which the derived class
// supplies and which the base constructor cannot rely on. call_once makes simultaneous first calls
// wait for one build. The map is filled in a local and stored at the end, so an exception leaves
// no partial map and the next call tries again.
const Output_pipe_signals::Map& Component::output_pipe_signals() const {
    std::call_once(output_signals_built_, [this] {
        auto signals = std::make_unique<Output_pipe_signals::Map>();
        for (const auto& [output_pipe_id, pipe] : get_component_info().output_pipes()) signals->try_emplace(output_pipe_id);
        output_signals_ = std::move(signals);
    });
    return *output_signals_;
}

} // namespace tavin::cmp
