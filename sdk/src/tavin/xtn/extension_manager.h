#pragma once
// tavin::xtn::Extension_manager: the process extension manager, reached
// through xtn::Extension_manager_singleton. It finds the extension
// directories, loads the libraries of the enabled ones, lets the
// extensions add program options, and gathers the factories they offer
// into three registries; it owns the option group "Extension framework"
// ("extensions-path", "print-extensions", "print-extensions-settings").
//
// Option parsing drives it at start-up, on the main thread: load_extensions
// after the quiet pass, add_program_options_descriptions before the full
// pass, process_program_options after it. The system control layers and
// the transformer framework reach the registries later, from any thread;
// the registries guard themselves.
//
// Loading one directory: its "extension_settings.json" must hold "enabled"
// as true ("true" or "1"); then each regular file in it (not below it)
// whose name ends in ".so" exactly is checked to be a shared library of
// this platform, imported ("plugin", an xtn::Extension), handed the host's
// singletons and the directory's settings. A library that fails any step
// is logged at Error "Exception loading extension '%s': %s" and skipped.
//
// Destruction releases the registries (transformer, discoverer, runnable),
// then the extensions, so that what extension code made goes while its
// library is still loaded; a library is unloaded when nothing made from it
// is left.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include "tavin/xtn/extension.h"
#include "tavin/xtn/extension_directories.h"
#include "tavin/xtn/extension_search.h"
#include "tavin/xtn/extension_singletons.h"

namespace tavin::xtn {

class Discoverer_factory_registry;
class Runnable_factory_registry;
class Transformer_factory_registry;

class Extension_manager {
public:
    // Takes the host's singletons (which may log that it made the logger or
    // the application information). No extension, no registry yet.
    Extension_manager();
    ~Extension_manager();

    Extension_manager(const Extension_manager&) = delete;
    Extension_manager& operator=(const Extension_manager&) = delete;

    // Loads from the places that the quiet parsing pass (po::variables())
    // and the executable's location name (xtn::resolve_extension_search).
    void load_extensions();
    // Replaces the directories, the extensions and the three registries.
    // Exceptions of extension code while the registries are built pass
    // through.
    void load_extensions(const Extension_search& search);

    // Adds the option group of every loaded extension with the capability
    // "program_options", in load order. One that is no
    // Extension_with_program_options is logged at Error "Unable to get
    // program options descriptions from extension '%s'.". Exceptions of
    // extension code pass through.
    void add_program_options_descriptions(boost::program_options::options_description& description);

    // "print-extensions" prints the extensions, "print-extensions-settings"
    // the settings (both when both are given); either gives exit code 0.
    // Otherwise every extension with the capability "program_options"
    // applies the options in load order, and the first exit code one
    // returns is the result; one that is no Extension_with_program_options
    // is logged at Error "Unable to apply program options to extension
    // '%s'.". Exceptions of extension code pass through.
    std::optional<std::int32_t> process_program_options(const boost::program_options::variables_map& values);

    // One line per extension, in load order:
    // "Capabilities for extension NAME: NAME1 NAME2 \n" (each capability
    // followed by a blank).
    void print_extensions(std::ostream& out) const;
    // Per extension directory, in path order, enabled or not:
    // "Settings for extension DIR: " and the settings as JSON, whole.
    void print_extension_settings(std::ostream& out) const;

    // The loaded extensions in load order.
    const Extension_list& get_extensions() const noexcept { return extensions_; }

    // Each throws Invalid_pointer before the extensions were loaded.
    Runnable_factory_registry& get_runnable_factory_registry() const;
    Discoverer_factory_registry& get_discoverer_factory_registry() const;
    Transformer_factory_registry& get_transformer_factory_registry() const;

private:
    Extension_singletons singletons_;
    Extension_directories directories_;
    Extension_list extensions_;
    std::unique_ptr<Runnable_factory_registry> runnable_registry_;
    std::unique_ptr<Discoverer_factory_registry> discoverer_registry_;
    std::unique_ptr<Transformer_factory_registry> transformer_registry_;
};

} // namespace tavin::xtn
