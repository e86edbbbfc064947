#pragma once
// tavin::cmp::Component: the base of every pipeline component. It owns the
// component's properties and output signals, runs the life cycle that the
// scheduler engine drives (initialize, start, stop), accepts input messages
// in the processing mode of its description, checks their types, turns
// exceptions into process errors that travel downstream, and runs the
// component's own runnables on the process thread pool while it is started.
//
// Implementations override the do_ operations; only the scheduler engine
// calls the public life-cycle and processing entry points.
//
// Locks: the processing lock is taken before the state lock. Life-cycle
// operations and output connections take the processing lock exclusively;
// Concurrent processing takes it shared, Sequential processing
// exclusively. The state changes under the state lock and is read without
// one. Output signals are emitted in the calling thread under no lock of
// the component's own.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/component_info.h"
#include "tavin/cmp/component_state.h"
#include "tavin/cmp/component_subject.h"
#include "tavin/cmp/message.h"
#include "tavin/cmp/output_pipe_signals.h"
#include "tavin/cmp/property_access.h"
#include "tavin/cmp/property_owner.h"
#include "tavin/core/text.h"

namespace tavin::run {
class Runnable;
}

namespace tavin {
class System_message;
}

namespace tavin::cmp {

class Initialization_context;
class Property_id_to_value_map;

namespace pimpl {
class Property_manager;
class Unblocking_blocking_runnable_list_wrapper;
} // namespace pimpl

class Component : public Property_owner, public Component_subject {
public:
    using Runnables = std::vector<std::shared_ptr<run::Runnable>>;
    using Output_slot = Output_pipe_signals::Output_and_sender_signal::Slot_type;

    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Property_owner. Thread-safe. A present id on add throws
    // cntr::Map_insertion_failure; an absent id on replace throws
    // std::out_of_range.
    void add_property(const std::string& id, std::unique_ptr<Property> property) override;
    void replace_property(const std::string& id, std::unique_ptr<Property> property) override;

    // The class's description.
    virtual const Component_info& get_component_info() const = 0;

    // Life cycle; called by the scheduler engine from the thread that sets,
    // starts or stops the pipeline. Each returns whether the component is
    // in the state the operation aims at; failures are logged at Error.
    bool initialize(const Initialization_context& context);
    bool start();
    bool stop();
    Component_state get_state() const;

    // Hands one input message to the component; false when the component is
    // not started, the input was refused or processing failed. Called from
    // the engine's delivery threads.
    bool process(const std::string& input_pipe_id, const Message_ptr& message,
                 const std::string& sender_instance_id);

    // Connects the slot, a function of (output message, sender instance id),
    // at the back of the output pipe's output-and-sender signal. An unknown
    // output pipe id throws std::out_of_range.
    Connection connect_output_pipe(const std::string& output_pipe_id, Output_slot slot);

    // Handles a remote procedure call addressed to this instance; the
    // scheduler engine node calls it with the request as it received it.
    // Does nothing by default.
    virtual void do_process_rpc(const System_message& message);

    // The component's properties. Thread-safe.
    Property_access& get_property_access() noexcept;
    const Property_access& get_property_access() const noexcept;

    // Copies of the common properties, refreshed at every initialisation.
    // Not changed while the component is started.
    const Common_values& get_common_values() const noexcept { return common_values_; }

protected:
    // Adds the common properties with empty instance id, failure handling
    // Abort_starting_pipeline and empty user data.
    Component();
    // Takes the common values from the map first ("instance_id",
    // "component_start_failure_handling" and "user_data" must be present,
    // else std::out_of_range), then adds the common properties with them.
    explicit Component(const Property_id_to_value_map& values);

    // Overridable steps of the life cycle and of processing.
    virtual bool do_initialize(const Initialization_context& context);
    virtual Runnables get_runnables(const Initialization_context& context);
    virtual bool do_start();
    virtual bool do_stop();
    // Concurrent mode; may run on several threads at once.
    virtual bool do_process(const std::string& input_pipe_id, const Message_ptr& message,
                            const std::string& sender_instance_id);
    // Sequential mode; one call at a time.
    virtual bool do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                         const std::string& sender_instance_id);

    // Sends the text as a process error for the input on every output pipe;
    // returns false.
    bool report_process_error(const std::string& input_pipe_id, const Message_ptr& input_message, const Text& text);
    // In Concurrent and Sequential mode, emits a process error for the input
    // on the output pipe; returns false.
    bool send_process_error_message(const std::string& input_pipe_id, const Message_ptr& input_message,
                                    const Text& text, const std::string& output_pipe_id);
    // Emits an autonomous error on the output pipe, in every mode; returns
    // false.
    bool send_autonomous_error_message(const Text& text, const std::string& output_pipe_id);
    // report_process_error with "Exception while processing input message: %s".
    bool report_process_exception(const std::string& input_pipe_id, const Message_ptr& input_message,
                                  const std::exception& exception);

    // The text prefixed for the log: "<display name> '<instance id>': <text>".
    Text make_log_text(const Text& text) const;

    // Emits on the output pipe's signals in the calling thread.
    void emit_output(const std::string& output_pipe_id, const Message_ptr& input, const Message_ptr& output);
    // The output pipe signals, built on first use from the description.
    const Output_pipe_signals::Map& output_pipe_signals() const;

    void add_shared_property(const std::string& id, Property_ptr property);
    void replace_shared_property(const std::string& id, Property_ptr property);

    // Stops the runnables and waits for them to end. For the destructor of
    // a class whose runnables use its own members: the base would stop them
    // only after those members are gone.
    void stop_runnables();

private:
    bool is_started() const;
    bool check_input_and_process(const std::string& input_pipe_id, const Message_ptr& message,
                                 const std::string& sender_instance_id, bool sequential);

    // Changed under the state lock; read without it (each message asks).
    std::atomic<Component_state> state_{Component_state::Uninitialized};
    // Replaced under both locks; read under the state lock.
    std::shared_ptr<pimpl::Unblocking_blocking_runnable_list_wrapper> wrapper_;
    mutable std::once_flag output_signals_built_;
    mutable std::unique_ptr<Output_pipe_signals::Map> output_signals_;
    std::unique_ptr<pimpl::Property_manager> properties_;
    // Written under both locks at initialisation.
    Common_values common_values_;
};

} // namespace tavin::cmp
