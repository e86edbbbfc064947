#include "tavin/xtn/load_extension_libraries.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include <boost/dll/import.hpp>
#include <boost/dll/library_info.hpp>
#include <boost/dll/shared_library.hpp>

#include "tavin/log/entry.h"
#include "tavin/xtn/extension_singletons.h"
#include "tavin/xtn/is_safe_to_load.h"

namespace tavin::xtn {

namespace fs = std::filesystem;

namespace {

bool is_enabled(const boost::property_tree::ptree& settings) {
    return settings.get_optional<bool>("enabled").value_or(false);
}

const std::string& library_suffix() {
    static const std::string suffix = boost::dll::shared_library::suffix().string();
    return suffix;
}

// The libraries directly in the directory, by name.
std::vector<fs::path> list_libraries(const fs::path& directory) {
    std::vector<fs::path> libraries;
    std::error_code ec;
    fs::directory_iterator entries(directory, ec);
    for (const fs::directory_iterator end; !ec && entries != end; entries.increment(ec)) {
        std::error_code status_error;
        if (fs::is_regular_file(entries->status(status_error)) && entries->path().extension() == library_suffix())
            libraries.push_back(entries->path());
    }
    if (ec)
        log::Entry(log::Severity::Warning)
            .write(format(Text::format("Extensions path '%s' is not a directory."), directory.string()));
    std::sort(libraries.begin(), libraries.end());
    return libraries;
}

void load_library(const fs::path& path, const boost::property_tree::ptree& settings, Extension_list& loaded) {
    // Declared outside the try block: an exception thrown by the extension's
    // code has its type, what() and destructor in the library, so the
    // library must stay loaded until the handler is done with it.
    Extension_ptr extension;
    try {
        const boost::dll::fs::path library_path(path.native());
        // Refuses files that are no shared libraries of this platform and
        // processor before anything of them runs.
        boost::dll::library_info header(library_path, true);
        log::Entry(log::Severity::Debug).write(format(Text::format("Loading extension '%s'."), path.string()));
        extension = boost::dll::import<Extension>(library_path, extension_export_name,
                                                  boost::dll::load_mode::default_mode);
        {
            const Extension_singletons singletons;
            extension->set_singletons(singletons);
        }
        extension->set_settings(settings);
        loaded.push_back(extension);
    } catch (const std::exception& e) {
        log::Entry(log::Severity::Error)
            .write(format(Text::format("Exception loading extension '%s': %s"), path.string(), e.what()));
    }
}

} // namespace

Extension_list load_extension_libraries(const Extension_directories& directories) {
    Extension_list loaded;
    for (const auto& [directory, found] : directories) {
        if (!is_enabled(found.settings)) continue;
        for (const auto& library : list_libraries(fs::path(directory).make_preferred())) {
            if (found.restricted_root && !is_safe_to_load(library, *found.restricted_root)) continue;
            load_library(library, found.settings, loaded);
        }
    }
    return loaded;
}

} // namespace tavin::xtn
