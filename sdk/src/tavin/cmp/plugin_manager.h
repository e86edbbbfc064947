#pragma once
// tavin::cmp::Plugin_manager: finds component plug-in libraries under a
// path, loads each one, checks its interface version, hands it the host's
// singletons and registers the factories it offers in a registry.
//
// A directory is walked depth first in listing order; symbolic links are
// followed, but a directory whose canonical path was already visited in the
// same walk is not entered again, so a link loop ends. Only regular files
// with the platform's shared-library suffix (".so", compared byte-wise) are
// looked at; others are skipped silently. A file that cannot be loaded is
// logged at Debug and skipped. An error listing a directory or reading a
// path's status propagates.
//
// Runs on the caller's thread; the component manager holds its exclusive
// lock meanwhile.

#include <filesystem>

namespace tavin::cmp {

class Component_factory_registry;

class Plugin_manager {
public:
    static void load_path(const std::filesystem::path& path, Component_factory_registry& registry);
    static void load_plugin(const std::filesystem::path& path, Component_factory_registry& registry);
};

} // namespace tavin::cmp
