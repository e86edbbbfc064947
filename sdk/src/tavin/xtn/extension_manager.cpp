/*
 * Runs the life of the loaded extensions: a search yields directories, the directories yield
 * libraries, and the libraries fill three factory registries. The extensions then contribute
 * option descriptions and later receive the parsed values, where one of them may answer with an
 * exit code. Registries hold objects made by extension code, so both a reload and the destructor
 * release them before the extension list. The registry getters depend on a completed load and
 * throw while their pointer is null.
 */
#include "tavin/xtn/extension_manager.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/dll/runtime_symbol_info.hpp>
#include <boost/property_tree/json_parser.hpp>

#include "tavin/core/exception.h"
#include "tavin/core/text.h"
#include "tavin/log/entry.h"
#include "tavin/log/logger.h"
#include "tavin/po/options.h"
#include "tavin/po/path_value.h"
#include "tavin/xtn/discoverer_factory_registry.h"
#include "tavin/xtn/extension_with_program_options.h"
#include "tavin/xtn/load_extension_libraries.h"
#include "tavin/xtn/runnable_factory_registry.h"
#include "tavin/xtn/transformer_factory_registry.h"

namespace tavin::xtn {
namespace {

namespace bpo = boost::program_options;

// Returns a value only so that it can initialise a namespace-scope constant, which makes the
// registration run during static initialisation.
bool register_options() {
    auto group = po::make_options_description("Extension framework");
    const Text settings_help = format(Text::format("Print the detected extension settings files (%s)."),
                                      extension_settings_file_name);
    group.add_options()
        ("extensions-path", bpo::value<std::vector<boost::filesystem::path>>()->multitoken(),
         "Paths of extension libraries.")
        ("print-extensions", "Print the loaded extensions and their capabilities.")
        ("print-extensions-settings", settings_help.c_str());
    po::options().add(group);
    return true;
}

const bool registered = register_options();

// The extension as its program-options interface, or null after logging
// the message with its name.
boost::shared_ptr<Extension_with_program_options> with_program_options(const Extension_ptr& extension,
                                                                       const char* failure) {
    auto with_options = boost::dynamic_pointer_cast<Extension_with_program_options>(extension);
    if (!with_options)
        log::Entry(log::Severity::Error).write(format(Text::format(failure), extension->get_name()));
    return with_options;
}

// Turns an unloaded registry into an exception instead of a null reference; check_pointer throws
// when the pointer is null.
template <typename Registry>
Registry& existing(const std::unique_ptr<Registry>& registry) {
    return *check_pointer(registry.get());
}

} // namespace

Extension_manager::Extension_manager() = default;

// The logger is cleared first, while the libraries are still held by the extension list. An
// exception must not leave a destructor, so a failure there is logged and the release below still
// takes place.
Extension_manager::~Extension_manager() {
    try {
        // No attribute value made by an extension's code may outlive it.
        if (const auto logger = log::Logger::peek()) logger->reset_attributes();
    } catch (const std::exception& e) {
        log::Entry(log::Severity::Warning)
            .write(prefix_message(Text("tavin::xtn::Extension_manager"), Text(e.what())));
    }
    transformer_registry_.reset();
    discoverer_registry_.reset();
    runnable_registry_.reset();
    extensions_.clear();
}

void Extension_manager::load_extensions() {
    load_extensions(resolve_extension_search(po::variables(), boost::dll::program_location().parent_path().native(),
                                             build_extensions_directory()));
}

void Extension_manager::load_extensions(const Extension_search& search) {
    // Both results are built in locals first. If either step throws, the manager keeps its
    // previous directories, extensions and registries. During a reload the old extensions
    // therefore still exist while the new ones are loaded.
    auto directories = find_extension_directories(search);
    auto extensions = load_extension_libraries(directories);
    // The old registries go before the old extensions.
    transformer_registry_.reset();
    discoverer_registry_.reset();
    runnable_registry_.reset();
    directories_ = std::move(directories);
    extensions_ = std::move(extensions);
    // Built from the member list, after it was replaced. If one constructor throws, that registry
    // and the ones after it stay null, so their getters throw until a later load succeeds, while
    // the new extensions remain in place.
    runnable_registry_ = std::make_unique<Runnable_factory_registry>(extensions_);
    discoverer_registry_ = std::make_unique<Discoverer_factory_registry>(extensions_);
    transformer_registry_ = std::make_unique<Transformer_factory_registry>(extensions_);
}

void Extension_manager::add_program_options_descriptions(bpo::options_description& description) {
    for (const auto& extension : extensions_) {
        if (!extension->has_capability(program_options_capability)) continue;
        if (const auto with_options = with_program_options(
                extension, "Unable to get program options descriptions from extension '%s'."))
            description.add(with_options->get_options_description());
    }
}

std::optional<std::int32_t> Extension_manager::process_program_options(const bpo::variables_map& values) {
    std::optional<std::int32_t> exit_code;
    if (values.count("print-extensions")) {
        print_extensions(std::cout);
        exit_code = 0;
    }
    if (values.count("print-extensions-settings")) {
        print_extension_settings(std::cout);
        exit_code = 0;
    }
    // A print request ends processing here, so with "print-extensions" given no extension has its
    // options applied.
    if (exit_code) return exit_code;
    for (const auto& extension : extensions_) {
        if (!extension->has_capability(program_options_capability)) continue;
        if (const auto with_options =
                with_program_options(extension, "Unable to apply program options to extension '%s'.")) {
            // Stops at the first code returned, even 0: if the second of three extensions answers,
            // the third never sees the values. An empty result means carry on.
            if (auto code = with_options->apply_program_options(values)) return code;
        }
    }
    return std::nullopt;
}

void Extension_manager::print_extensions(std::ostream& out) const {
    for (const auto& extension : extensions_) {
        std::string names;
        // The names come from an ordered set, so an extension built with "runnable_factory" and
        // "program_options" prints "program_options runnable_factory " whatever order it listed
        // them in.
        for (const auto& name : extension->get_capabilities()) names += name + " ";
        out << format(Text::format("Capabilities for extension %s: %s"), extension->get_name(), names).text << "\n";
    }
    out.flush();
}

void Extension_manager::print_extension_settings(std::ostream& out) const {
    for (const auto& [directory, found] : directories_) {
        std::ostringstream json;
        // The last argument asks for indented output. The writer ends the document with a line
        // break, so none is added after it.
        boost::property_tree::write_json(json, found.settings, true);
        // Whole, however long: the settings are printed to be read back.
        out << "Settings for extension " << directory.string() << ": " << json.str();
    }
    out.flush();
}

// The reference stays valid only until the next load_extensions or the manager's destruction,
// since both destroy the registry. The same holds for the two getters below.
Runnable_factory_registry& Extension_manager::get_runnable_factory_registry() const {
    return existing(runnable_registry_);
}

Discoverer_factory_registry& Extension_manager::get_discoverer_factory_registry() const {
    return existing(discoverer_registry_);
}

Transformer_factory_registry& Extension_manager::get_transformer_factory_registry() const {
    return existing(transformer_registry_);
}

} // namespace tavin::xtn
