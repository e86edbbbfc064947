#pragma once
// tavin::xtn::Extension: the object that an extension library exports.
//
// An extension library exports one object under the unmangled name
// "plugin". Its class derives from Extension, first (the host reads the
// exported object as an Extension at the symbol's address), and from the
// capability interfaces it offers; its capability names say which:
//
//   "program_options"      xtn::Extension_with_program_options
//   "runnable_factory"     xtn::Extension_with_runnable_factory
//   "discoverer_factory"   xtn::Extension_with_discoverer_factory
//   "transformer_factory"  xtn::Extension_with_transformer_factory
//
//   class My_extension : public xtn::Extension, public xtn::Extension_with_runnable_factory {
//   public:
//       My_extension() : Extension({std::string(xtn::runnable_factory_capability)}) {}
//       ...
//   };
//   extern "C" __attribute__((visibility("default"))) My_extension plugin;
//   My_extension plugin;
//
// The host calls set_singletons, then set_settings, once each, right after
// loading, before it uses any capability; everything on the main thread.
// Objects the extension hands out (factories, runnables, discoverers) are
// shared pointers; the host keeps the library loaded while any of them
// lives. Host and extension must be built with the same compiler and
// run-time library.

#include <string>
#include <string_view>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/smart_ptr/shared_ptr.hpp>

#include "tavin/xtn/capability_holder.h"

namespace tavin::xtn {

struct Extension_singletons;

inline constexpr std::string_view program_options_capability = "program_options";
inline constexpr std::string_view runnable_factory_capability = "runnable_factory";
inline constexpr std::string_view discoverer_factory_capability = "discoverer_factory";
inline constexpr std::string_view transformer_factory_capability = "transformer_factory";

// The name of the exported object.
inline constexpr const char* extension_export_name = "plugin";

class Extension : public Capability_holder {
public:
    ~Extension() override;

    // Copy the pointers to keep; the argument is a temporary.
    virtual void set_singletons(const Extension_singletons& singletons) = 0;
    // The name in every host message about the extension.
    virtual std::string get_name() const = 0;
    // The parsed "extension_settings.json" of the library's directory,
    // "enabled" included.
    virtual void set_settings(const boost::property_tree::ptree& settings) = 0;

protected:
    using Capability_holder::Capability_holder;
};

// A loaded extension: refers to the exported object and keeps its library
// loaded; the host never deletes the object.
using Extension_ptr = boost::shared_ptr<Extension>;
// Loaded extensions in load order.
using Extension_list = std::vector<Extension_ptr>;

} // namespace tavin::xtn
