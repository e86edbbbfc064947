/*
 * Lets a plug-in library act as a component of the host. Construction reads the plug-in's
 * description, stores the library references and then has the plug-in create its implementation
 * object, handing it a table of callbacks. Calls from the host are forwarded to that object; calls
 * from the plug-in come back through the static callbacks, which recover the component from the
 * context pointer. Raw objects the plug-in hands over are adopted into shared pointers tied to the
 * library reference before anything else is done with them.
 */
#include "tavin/cmp/pimpl/plugin_component.h"

#include <exception>

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/plugin_callback_data.h"
#include "tavin/cmp/plugin_exports.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/property_access.h"
#include "tavin/core/exception.h"
#include "tavin/run/runnable.h"

namespace tavin::cmp::pimpl {

// Runs in the constructors' initializer lists, so it checks the library reference before their
// bodies use it. The description is returned by value, which leaves the plug-in's own object
// untouched.
Component_info Plugin_component::read_info(const Plugin_library_ref& library) {
    const auto* info = check_pointer(library)->get<plugin_export::Get_component_info>("get_component_info")();
    if (info == nullptr) throw_invalid_pointer();
    return *info;
}

Plugin_component::Plugin_component(const Plugin_library_ref& library)
    : info_(read_info(library)), implementation_(nullptr, Plugin_object_deleter<Plugin_component_implementation>(library)) {
    // The references are in place before the plug-in runs, since it may
    // hand over properties while it creates its object.
    object_library_ = library;
    library_ = library;
    auto& create = library->get<plugin_export::Create_implementation>("create_plugin_component_implementation");
    // A null result from the plug-in throws here, so a constructed component has an implementation
    // object and the forwarding methods need no check.
    implementation_.reset(check_pointer(create(make_callback_data())));
}

Plugin_component::Plugin_component(const Plugin_library_ref& library, const Property_id_to_value_map& values)
    : Other_component(values), info_(read_info(library)),
      implementation_(nullptr, Plugin_object_deleter<Plugin_component_implementation>(library)) {
    object_library_ = library;
    library_ = library;
    auto& create = library->get<plugin_export::Create_discovered_implementation>(
        "create_discovered_plugin_component_implementation");
    // The plug-in gets the address of the caller's map, which this component does not keep alive
    // beyond the constructor.
    implementation_.reset(check_pointer(create(make_callback_data(), &values)));
}

Plugin_component::~Plugin_component() {
    // The plug-in's runnables may use its implementation object: they end
    // before it goes.
    stop_runnables();
    library_.reset();
    object_library_.reset();
    implementation_.reset();
}

// The context is this object's address, so the table is usable only while the component lives and
// stays in place. Each entry is a static function, as a plain function pointer cannot carry an
// object. A callback added to the table's type needs its assignment here.
Plugin_callback_data Plugin_component::make_callback_data() {
    Plugin_callback_data data;
    data.context = this;
    data.lock_processing_shared = &lock_processing_shared;
    data.lock_processing_exclusive = &lock_processing_exclusive;
    data.get_state = &callback_get_state;
    data.send_derived_output_message = &callback_send_derived_output_message;
    data.send_output_message = &callback_send_output_message;
    data.forward_output_message = &callback_forward_output_message;
    data.send_process_error_message = &callback_send_process_error_message;
    data.report_process_error = &callback_report_process_error;
    data.send_autonomous_error_message = &callback_send_autonomous_error_message;
    data.add_property = &callback_add_property;
    data.replace_property = &callback_replace_property;
    data.get_property_access = &callback_get_property_access;
    data.get_property_access_const = &callback_get_property_access_const;
    data.get_common_property_values = &callback_get_common_property_values;
    return data;
}

void Plugin_component::do_process_rpc(const System_message& message) {
    implementation_->do_process_rpc(message);
}

bool Plugin_component::do_initialize(const Initialization_context& context) {
    return implementation_->do_initialize(context);
}

// Takes over the plug-in's raw runnables one by one and skips null entries: from A, null, B the
// result is A, B. Ownership moves per entry, so at each moment a runnable belongs either to the
// raw list or to a shared pointer.
Component::Runnables Plugin_component::get_runnables(const Initialization_context& context) {
    auto raw = implementation_->get_runnables(context);
    Runnables runnables;
    runnables.reserve(raw.size());
    std::size_t next = 0;
    try {
        for (; next < raw.size(); ++next) {
            auto* runnable = raw[next];
            // Cleared before the adoption, so that the cleanup below cannot delete the same
            // runnable a second time if the adoption or the push_back throws.
            raw[next] = nullptr;  // taken over (or destroyed) by the adoption
            if (runnable) runnables.push_back(adopt_plugin_object(runnable, object_library_));
        }
    } catch (...) {
        // Deletes the entries not yet reached; those already taken are null, and deleting null
        // does nothing. If the second of three fails, this deletes the third, while the first goes
        // with the result vector.
        for (auto* runnable : raw) delete runnable;
        throw;
    }
    return runnables;
}

bool Plugin_component::do_start() { return implementation_->do_start(); }

bool Plugin_component::do_stop() { return implementation_->do_stop(); }

bool Plugin_component::do_process(const std::string& input_pipe_id, const Message_ptr& message,
                                  const std::string& sender_instance_id) {
    return implementation_->do_process(input_pipe_id, message, sender_instance_id);
}

bool Plugin_component::do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                               const std::string& sender_instance_id) {
    return implementation_->do_process_sequentially(input_pipe_id, message, sender_instance_id);
}

// Fills the plug-in's lock object with a read scope on this component's processing subject; the
// scope lasts until the plug-in resets or destroys the lock object.
void Plugin_component::lock_processing_shared(void* context, Plugin_shared_lock& lock) {
    // Any scope still held is released first. The assignment alone would build the new scope while
    // the old one is held, and the thread could then wait for itself.
    lock.scope.reset();
    lock.scope = std::make_unique<Component_change_subject::Read_scope>(self(context).processing_subject());
}

// The counterpart of lock_processing_shared for changes: the scope also receives the event that
// describes the change. An old scope is again released before the new one is requested.
void Plugin_component::lock_processing_exclusive(void* context, Plugin_exclusive_lock& lock,
                                                 const Component_change_event& event) {
    lock.scope.reset();
    lock.scope = std::make_unique<Component_change_subject::Change_scope>(self(context).processing_subject(), event);
}

Component_state Plugin_component::callback_get_state(void* context) { return self(context).get_state(); }

// Takes ownership of the output message whatever the outcome, so the plug-in must not use or
// delete its pointer after the call. The result of the send is not passed on, as the callback
// returns nothing.
void Plugin_component::callback_send_derived_output_message(void* context, const std::string& input_pipe_id,
                                                            const Message_ptr& input_message, Message* output_message,
                                                            const std::string& output_pipe_id) {
    auto& component = self(context);
    // This must remain the only shared pointer to the message: the send checks that its use count
    // is 1, so a second copy held here would get every output dropped.
    auto output = adopt_plugin_object(output_message, component.object_library_);
    component.send_derived_output_message(input_pipe_id, input_message, output, output_pipe_id);
}

// Ownership passes as for a derived output, and here too the single local pointer satisfies the
// sole-holder condition of the send.
void Plugin_component::callback_send_output_message(void* context, Message* message,
                                                    const std::string& output_pipe_id) {
    auto& component = self(context);
    auto output = adopt_plugin_object(message, component.object_library_);
    component.send_output_message(output, output_pipe_id);
}

bool Plugin_component::callback_forward_output_message(void* context, const std::string& input_pipe_id,
                                                       const Message_ptr& input_message, const Message_ptr& message,
                                                       const std::string& output_pipe_id) {
    self(context).forward_output_message(input_pipe_id, input_message, message, output_pipe_id);
    return true;
}

bool Plugin_component::callback_send_process_error_message(void* context, const std::string& input_pipe_id,
                                                           const Message_ptr& input_message, const Text& text,
                                                           const std::string& output_pipe_id) {
    // The text is copied, so the component works on its own Text and the plug-in's argument stays
    // unchanged.
    return self(context).send_process_error_message(input_pipe_id, input_message, Text(text), output_pipe_id);
}

bool Plugin_component::callback_report_process_error(void* context, const std::string& input_pipe_id,
                                                     const Message_ptr& input_message, const Text& text) {
    return self(context).report_process_error(input_pipe_id, input_message, text);
}

bool Plugin_component::callback_send_autonomous_error_message(void* context, const Text& text,
                                                              const std::string& output_pipe_id) {
    return self(context).send_autonomous_error_message(Text(text), output_pipe_id);
}

// May already run while the constructor is creating the implementation object, so it relies on the
// library reference and not on the implementation.
void Plugin_component::callback_add_property(void* context, const char* id, Property* property) {
    auto& component = self(context);
    // The property is adopted before the id is checked, so a null id throws with the property
    // already owned, and it is released during unwinding.
    auto shared = adopt_plugin_object(property, component.object_library_);
    component.add_shared_property(check_pointer(id), std::move(shared));
}

// Follows the same ownership order as callback_add_property: adopt first, then check the id.
void Plugin_component::callback_replace_property(void* context, const char* id, Property* property) {
    auto& component = self(context);
    auto shared = adopt_plugin_object(property, component.object_library_);
    component.replace_shared_property(check_pointer(id), std::move(shared));
}

Property_access& Plugin_component::callback_get_property_access(void* context) {
    return self(context).get_property_access();
}

const Property_access& Plugin_component::callback_get_property_access_const(void* context) {
    // The const view selects the const overload of get_property_access; without it the non-const
    // one would be called, since self gives a mutable component.
    return std::as_const(self(context)).get_property_access();
}

const Common_values* Plugin_component::callback_get_common_property_values(void* context) {
    return &self(context).get_common_values();
}

} // namespace tavin::cmp::pimpl
