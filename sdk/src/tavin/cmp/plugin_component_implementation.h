#pragma once
// tavin::cmp::Plugin_component_implementation: the object a component
// plug-in creates for each component instance; the host wraps it in a
// component and forwards the life-cycle and processing operations to it.
// The defaults match those of the component base.
//
// Part of the plug-in interface: the order of the virtual operations is
// fixed for the interface version. The host destroys the object through its
// virtual destructor, so the plug-in's own code frees it.

#include <memory>
#include <string>
#include <vector>

#include "tavin/cmp/message.h"

namespace tavin::run {
class Runnable;
}
namespace tavin {
class System_message;
}

namespace tavin::cmp {

class Component_info;
class Initialization_context;
class Property;

class Plugin_component_implementation {
public:
    virtual ~Plugin_component_implementation() = default;

    // Not called by the host; a plug-in adds properties through its
    // callbacks.
    virtual void add_property(const std::string&, std::unique_ptr<Property>) {}
    virtual void replace_property(const std::string&, std::unique_ptr<Property>) {}
    virtual const Component_info* get_component_info() const { return nullptr; }

    virtual bool do_initialize(const Initialization_context&) { return true; }
    // New runnables made by the plug-in; the host takes them over.
    virtual std::vector<run::Runnable*> get_runnables(const Initialization_context&) { return {}; }
    virtual bool do_start() { return true; }
    virtual bool do_stop() { return true; }
    // Without an override, processing fails (the host reports the error).
    virtual bool do_process(const std::string&, const Message_ptr&, const std::string&) { return false; }
    virtual bool do_process_sequentially(const std::string&, const Message_ptr&, const std::string&) {
        return false;
    }
    virtual void do_process_rpc(const System_message&) {}
};

} // namespace tavin::cmp
