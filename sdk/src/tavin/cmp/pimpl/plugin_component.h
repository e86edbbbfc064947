#pragma once
// tavin::cmp::pimpl::Plugin_component: the host-side component that wraps
// one implementation object of a component plug-in. The scheduler engine
// sees an ordinary component; the life-cycle and processing operations go
// to the plug-in's object, and the plug-in reaches the component base
// through the callbacks of its Plugin_callback_data.
//
// Destruction stops the plug-in's runnables, releases the component's
// library references, then
// destroys the implementation object (the library is still loaded, held by
// the object's deleter), then releases the deleter's reference, which
// unloads the library when nothing else holds it.

#include <memory>
#include <string>

#include "tavin/cmp/component_info.h"
#include "tavin/cmp/other_component.h"
#include "tavin/cmp/pimpl/plugin_library.h"
#include "tavin/cmp/pimpl/plugin_object_deleter.h"
#include "tavin/cmp/plugin_component_implementation.h"

namespace tavin::cmp {
struct Plugin_callback_data;
struct Plugin_shared_lock;
struct Plugin_exclusive_lock;
}

namespace tavin::cmp::pimpl {

class Plugin_component : public Other_component {
public:
    // Creates the implementation through the library's
    // create_plugin_component_implementation. A missing export throws
    // boost::system::system_error; an empty library or result throws
    // Invalid_pointer.
    explicit Plugin_component(const Plugin_library_ref& library);
    // A discovered component: the base takes the values, and the plug-in's
    // create_discovered_plugin_component_implementation receives their
    // address.
    Plugin_component(const Plugin_library_ref& library, const Property_id_to_value_map& values);
    ~Plugin_component() override;

    const Component_info& get_component_info() const override { return info_; }
    void do_process_rpc(const System_message& message) override;

protected:
    bool do_initialize(const Initialization_context& context) override;
    Runnables get_runnables(const Initialization_context& context) override;
    bool do_start() override;
    bool do_stop() override;
    bool do_process(const std::string& input_pipe_id, const Message_ptr& message,
                    const std::string& sender_instance_id) override;
    bool do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                 const std::string& sender_instance_id) override;

private:
    using Implementation =
        std::unique_ptr<Plugin_component_implementation, Plugin_object_deleter<Plugin_component_implementation>>;

    static Component_info read_info(const Plugin_library_ref& library);
    Plugin_callback_data make_callback_data();
    static Plugin_component& self(void* context) noexcept { return *static_cast<Plugin_component*>(context); }

    // The host callbacks.
    static void lock_processing_shared(void* context, Plugin_shared_lock& lock);
    static void lock_processing_exclusive(void* context, Plugin_exclusive_lock& lock,
                                          const Component_change_event& event);
    static Component_state callback_get_state(void* context);
    static void callback_send_derived_output_message(void* context, const std::string& input_pipe_id,
                                                     const Message_ptr& input_message, Message* output_message,
                                                     const std::string& output_pipe_id);
    static void callback_send_output_message(void* context, Message* message, const std::string& output_pipe_id);
    static bool callback_forward_output_message(void* context, const std::string& input_pipe_id,
                                                const Message_ptr& input_message, const Message_ptr& message,
                                                const std::string& output_pipe_id);
    static bool callback_send_process_error_message(void* context, const std::string& input_pipe_id,
                                                    const Message_ptr& input_message, const Text& text,
                                                    const std::string& output_pipe_id);
    static bool callback_report_process_error(void* context, const std::string& input_pipe_id,
                                              const Message_ptr& input_message, const Text& text);
    static bool callback_send_autonomous_error_message(void* context, const Text& text,
                                                       const std::string& output_pipe_id);
    static void callback_add_property(void* context, const char* id, Property* property);
    static void callback_replace_property(void* context, const char* id, Property* property);
    static Property_access& callback_get_property_access(void* context);
    static const Property_access& callback_get_property_access_const(void* context);
    static const Common_values* callback_get_common_property_values(void* context);

    Component_info info_;
    Implementation implementation_;
    Plugin_library_ref object_library_;
    Plugin_library_ref library_;
};

} // namespace tavin::cmp::pimpl
