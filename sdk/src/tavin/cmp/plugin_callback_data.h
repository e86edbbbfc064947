#pragma once
// tavin::cmp::Plugin_callback_data: the table of host callbacks that a
// component plug-in receives with every implementation object it creates.
// Through it the plug-in reaches the host component that wraps its object:
// the processing lock, the state, sending outputs and errors, properties
// and the common values. Every callback takes `context` first.
//
// Part of the plug-in interface: the field order and the signatures are
// fixed for the interface version.
//
// Messages and properties passed as plain pointers are new objects made by
// the plug-in; the host takes them over (and keeps the library loaded while
// they live).

#include <memory>
#include <string>

#include "tavin/cmp/component_state.h"
#include "tavin/cmp/component_subject.h"
#include "tavin/cmp/message.h"
#include "tavin/core/subject.h"
#include "tavin/core/text.h"

namespace tavin::cmp {

class Property;
class Property_access;
struct Common_values;

// A shared hold on the component's processing lock, for a plug-in's own
// work that may run beside message processing. Empty until a callback
// fills it; releasing (or destroying) it unlocks.
struct Plugin_shared_lock {
    std::unique_ptr<Component_change_subject::Read_scope> scope;
    void unlock() noexcept { scope.reset(); }
};

// An exclusive hold on the component's processing lock; releasing it
// unlocks, then announces the recorded event on the processing subject.
struct Plugin_exclusive_lock {
    std::unique_ptr<Component_change_subject::Change_scope> scope;
    void unlock() { scope.reset(); }
};

struct Plugin_callback_data {
    void* context = nullptr;
    void (*lock_processing_shared)(void* context, Plugin_shared_lock& lock) = nullptr;
    void (*lock_processing_exclusive)(void* context, Plugin_exclusive_lock& lock,
                                      const Component_change_event& event) = nullptr;
    Component_state (*get_state)(void* context) = nullptr;
    void (*send_derived_output_message)(void* context, const std::string& input_pipe_id,
                                        const Message_ptr& input_message, Message* output_message,
                                        const std::string& output_pipe_id) = nullptr;
    void (*send_output_message)(void* context, Message* message, const std::string& output_pipe_id) = nullptr;
    bool (*forward_output_message)(void* context, const std::string& input_pipe_id, const Message_ptr& input_message,
                                   const Message_ptr& message, const std::string& output_pipe_id) = nullptr;
    bool (*send_process_error_message)(void* context, const std::string& input_pipe_id,
                                       const Message_ptr& input_message, const Text& text,
                                       const std::string& output_pipe_id) = nullptr;
    bool (*report_process_error)(void* context, const std::string& input_pipe_id, const Message_ptr& input_message,
                                 const Text& text) = nullptr;
    bool (*send_autonomous_error_message)(void* context, const Text& text,
                                          const std::string& output_pipe_id) = nullptr;
    void (*add_property)(void* context, const char* id, Property* property) = nullptr;
    void (*replace_property)(void* context, const char* id, Property* property) = nullptr;
    Property_access& (*get_property_access)(void* context) = nullptr;
    const Property_access& (*get_property_access_const)(void* context) = nullptr;
    const Common_values* (*get_common_property_values)(void* context) = nullptr;
};

} // namespace tavin::cmp
