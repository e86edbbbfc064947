/*
 * Picks one part of a compound message by a configured key and passes it on. The constructor
 * declares the key property, do_initialize copies its text into key_, and do_process looks up that
 * key in each message. Initialisation therefore has to come before processing, and a property
 * changed later takes effect at the next initialisation.
 */
#include "tavin/cmp/selector_component.h"

#include "tavin/cmp/compound_message.h"
#include "tavin/cmp/property.h"
#include "tavin/core/exception.h"

namespace tavin::cmp {

namespace {

const char* const icon =
    R"(<?xml version="1.0" encoding="utf-8"?>
<svg version="1.1" xmlns="http://www.w3.org/2000/svg" x="0px" y="0px" width="35.0891" height="36.0291" viewBox="0 0 35.0891 36.0291">
<title>selector</title>
<path opacity="0.36" fill="#fff" d="M0,0h5.5v2h3V0h5.5v2h3V0h5.5v2h3V0h9.5891v36.0291H26.5v-2h-3v2H18v-2h-3v2H9.5v-2h-3v2H0V0z"/>
<circle fill="#414042" cx="17.5446" cy="18.0146" r="12"/>
<path fill="#fff" d="M12,11h8l4,4v11H12V11z M13.5,12.5v12h9v-8.8h-3.7v-3.2H13.5z"/>
<path fill="#fff" d="M15,19.5h4v-2l3,3l-3,3v-2h-4V19.5z"/>
</svg>
)";

// Built on first call, so the pipe ids and texts it needs are created on demand and do not depend
// on the order in which static objects are initialised.
const Component_info& make_info() {
    static const Component_info info(
        "tavin::cmp::Selector_component",
        {{Selector_component::input_pipe_id(),
          Pipe_info({"compound"}, Text::format("Input"), Text::format("Compound messages."))}},
        {{Selector_component::output_pipe_id(),
          Pipe_info({Message::any_type_id()}, Text::format("Output"),
                    Text::format("A submessage taken from the compound input message."))}},
        Processing_mode::Concurrent, Text::format("Selector"),
        Text::format("Select a submessage.\n\nSelect the submessage with the key indicated by the 'Key' property "
                     "from an input compound message and send it as output message.\n\nThe Synchronizer "
                     "component produces compound messages."),
        {get_control_keyword()}, icon);
    return info;
}

} // namespace

// The key starts as an empty text, with no range and no dependencies on other properties.
Selector_component::Selector_component() {
    add_shared_property(
        message_key_id(),
        std::make_shared<Property>(
            Text::format("Key"),
            Text::format("The key of the submessage to select.\n\nIn the case of compound messages produced by the "
                         "Synchronizer component, this is the ID of the component instance that sent the "
                         "submessage to the Synchronizer component."),
            Property_value(std::string()), Property_range(), Property_id_set()));
}

const Component_info& Selector_component::component_info() { return make_info(); }

const std::string& Selector_component::message_key_id() {
    static const std::string id = "message_key";
    return id;
}

const std::string& Selector_component::input_pipe_id() {
    static const std::string id = "input";
    return id;
}

const std::string& Selector_component::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

// Copying the text spares do_process a property lookup per message.
bool Selector_component::do_initialize(const Initialization_context&) {
    key_ = get_property_access().get_property(message_key_id())->get_string_value();
    return true;
}

// The parameter input_pipe_id hides the static method of the same name in this body, while
// output_pipe_id() still calls the method.
bool Selector_component::do_process(const std::string& input_pipe_id, const Message_ptr& message,
                                    const std::string&) {
    // The pointer form of the cast gives null both for a null message and for one of another type,
    // so the check below covers both.
    const auto* compound = dynamic_cast<const Compound_message*>(message.get());
    if (!compound) throw Bad_down_cast();
    // The original message goes along with the selected part.
    return forward_output_message(input_pipe_id, message, compound->get_message(key_), output_pipe_id());
}

} // namespace tavin::cmp
