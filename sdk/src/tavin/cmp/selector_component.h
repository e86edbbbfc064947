#pragma once
// tavin::cmp::Selector_component: takes one part out of a compound message
// by key (the instance id of the component that sent the part to the
// Synchronizer) and forwards it unchanged on "output". Processes compound
// messages concurrently.

#include <string>

#include "tavin/cmp/other_component.h"

namespace tavin::cmp {

class Selector_component : public Other_component {
public:
    Selector_component();

    static const Component_info& component_info();
    const Component_info& get_component_info() const override { return component_info(); }

    // Property ids.
    static const std::string& message_key_id();
    // The pipe ids.
    static const std::string& input_pipe_id();
    static const std::string& output_pipe_id();

protected:
    // Reads the key from "message_key".
    bool do_initialize(const Initialization_context& context) override;
    // Forwards the part under the key; a missing key or a message that is
    // not a compound becomes a process error on "output".
    bool do_process(const std::string& input_pipe_id, const Message_ptr& message,
                    const std::string& sender_instance_id) override;

private:
    // Fixed between initialisations; read concurrently while started.
    std::string key_;
};

} // namespace tavin::cmp
