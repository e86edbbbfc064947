/*
 * Groups incoming messages in a cache and sends one compound message when a group is complete. The
 * constructor registers the two properties that size the cache, initialization builds the cache
 * from them, and processing feeds it one message at a time. Initialization therefore has to come
 * before the first message. Stopping drops the groups that are still waiting but keeps the cache
 * object.
 */
#include "tavin/cmp/synchronization_component.h"

#include <cstdint>

#include "tavin/cmp/property.h"

namespace tavin::cmp {

namespace {

const char* const icon =
    R"(<?xml version="1.0" encoding="utf-8"?>
<svg version="1.1" xmlns="http://www.w3.org/2000/svg" x="0px" y="0px" width="35.0891" height="36.0291" viewBox="0 0 35.0891 36.0291">
<title>Synchronization_component_blue</title>
<path fill="#1cb8e8" d="M0,0h5.5v2h3V0h5.5v2h3V0h5.5v2h3V0h9.5891v36.0291H26.5v-2h-3v2H18v-2h-3v2H9.5v-2h-3v2H0V0z"/>
<circle fill="#414042" cx="17.5446" cy="18.0146" r="12"/>
<path fill="#fff" d="M10.5,15.5h10v-3l4.5,4.25l-4.5,4.25v-3h-10V15.5z"/>
<path fill="#fff" d="M24.5,20.5h-10v-3l-4.5,4.25l4.5,4.25v-3h10V20.5z" opacity="0.8"/>
</svg>
)";

// The description is built on the first call and shared by all instances. The input pipe takes any
// message type, whereas the output pipe declares only "compound", the type that processing sends
// on.
const Component_info& make_info() {
    static const Component_info info(
        "tavin::cmp::Synchronization_component",
        {{Synchronization_component::input_pipe_id(),
          Pipe_info({Message::any_type_id()}, Text::format("Input"),
                    Text::format("Messages from multiple components that require synchronization."))}},
        {{Synchronization_component::output_pipe_id(),
          Pipe_info({"compound"}, Text::format("Output"),
                    Text::format("The compound message consisting of the synchronized input messages."))}},
        Processing_mode::Sequential, Text::format("Synchronizer"),
        Text::format("The Synchronizer places multiple input messages together and outputs them in a single "
                     "compound message.\n\nThe component synchronizes input messages based on their timestamps. "
                     "When a message is\nreceived, it is stored in a queue until the remaining messages with a "
                     "matching timestamp are found.\n\nCompound messages created by the Synchronizer can be "
                     "decomposed by the Selector component."),
        {get_control_keyword()}, icon);
    return info;
}

// The std::uint32_t parameters turn the plain literals of the callers into unsigned values, for
// the default and the bound alike, which matches the get_unsigned_value calls in do_initialize.
// Only a lower bound is given.
std::shared_ptr<Property> make_unsigned_property(const char* display_name, const char* description,
                                                 std::uint32_t default_value, std::uint32_t minimum) {
    return std::make_shared<Property>(Text::format(display_name), Text::format(description),
                                      Property_value(default_value),
                                      Property_range(Property_value(minimum), std::nullopt, std::nullopt),
                                      Property_id_set());
}

} // namespace

// Both properties are registered here so that do_initialize can look them up by the same ids
// without testing for absence. By default a compound is made of two messages, which is also the
// least allowed, and up to 100 unfinished groups may wait.
Synchronization_component::Synchronization_component() {
    add_shared_property(number_of_input_messages_id(),
                        make_unsigned_property("Number Of Input Messages",
                                               "The number of input messages to synchronize into a compound "
                                               "output message.",
                                               2, 2));
    add_shared_property(cache_capacity_id(),
                        make_unsigned_property("Output Message Queue Capacity",
                                               "The maximum number of partly filled compound output messages that "
                                               "are queued, while waiting for the remaining input messages with a "
                                               "matching timestamp.",
                                               100, 1));
}

Synchronization_component::~Synchronization_component() = default;

const Component_info& Synchronization_component::component_info() { return make_info(); }

const std::string& Synchronization_component::number_of_input_messages_id() {
    static const std::string id = "number_of_input_messages";
    return id;
}

const std::string& Synchronization_component::cache_capacity_id() {
    static const std::string id = "compound_output_message_cache_capacity";
    return id;
}

const std::string& Synchronization_component::input_pipe_id() {
    static const std::string id = "input";
    return id;
}

const std::string& Synchronization_component::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

bool Synchronization_component::do_initialize(const Initialization_context&) {
    const auto& properties = get_property_access();
    const auto capacity = properties.get_property(cache_capacity_id())->get_unsigned_value();
    const auto inputs = properties.get_property(number_of_input_messages_id())->get_unsigned_value();
    // The property values are read only here, so a later change takes effect at the next
    // initialization. Building a new cache also discards groups left over from an earlier run.
    cache_ = std::make_unique<Compound_output_message_cache>(inputs, capacity);
    return true;
}

bool Synchronization_component::do_stop() {
    // The cache is still null if the component is stopped before it was ever initialized.
    if (cache_) cache_->clear();
    return true;
}

bool Synchronization_component::do_process_sequentially(const std::string& input_pipe_id,
                                                        const Message_ptr& message,
                                                        const std::string& sender_instance_id) {
    // With two inputs, the first message of a group yields no compound and the call ends
    // successfully without output. The matching message from the second sender completes the
    // group.
    const auto compound = cache_->add(sender_instance_id, message);
    if (!compound) return true;
    // The message that completed the group stands as the source of the output, together with the
    // pipe it came in on. The result of sending becomes the result of processing.
    return send_derived_output_message(input_pipe_id, message, compound, output_pipe_id());
}

} // namespace tavin::cmp
