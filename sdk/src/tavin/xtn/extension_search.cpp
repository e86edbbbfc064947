/*
 * Chooses the directories to search for extensions, taking the first source that applies: the
 * paths of "extensions-path", then the build directory, then the deploy directory beside the
 * program. Each choice returns at once, so sources are not mixed.
 */
#include "tavin/xtn/extension_search.h"

#include <boost/filesystem/path.hpp>

#include "tavin/log/entry.h"
#include "tavin/po/path_value.h"

namespace tavin::xtn {

namespace fs = std::filesystem;

std::optional<fs::path> build_extensions_directory() {
#ifdef TAVIN_BUILD_EXTENSIONS_DIR
    return fs::path(TAVIN_BUILD_EXTENSIONS_DIR);
#else
    return std::nullopt;
#endif
}

Extension_search resolve_extension_search(const boost::program_options::variables_map& first_pass,
                                          const fs::path& program_directory,
                                          const std::optional<fs::path>& build_directory) {
    Extension_search search;
    // Presence alone decides: a given option ends the choice here, with restricted left false and
    // its paths not tested for existence.
    if (first_pass.count("extensions-path")) {
        for (const auto& path : first_pass["extensions-path"].as<std::vector<boost::filesystem::path>>())
            search.paths.emplace_back(path.native());
        return search;
    }
    std::error_code ec;
    // Set before either default is tried, so the result is restricted even when no directory is
    // found.
    search.restricted = true;
    // With ec passed, a missing or unreadable directory gives false instead of throwing, and the
    // next place is tried.
    if (build_directory && fs::is_directory(*build_directory, ec)) {
        log::Entry(log::Severity::Info).write(Text::format("Using build extensions path."));
        search.paths.push_back(*build_directory);
        return search;
    }
    const auto deploy = program_directory / extensions_directory_name;
    if (fs::is_directory(deploy, ec)) {
        log::Entry(log::Severity::Info).write(Text::format("Using deploy extensions path."));
        search.paths.push_back(deploy);
        return search;
    }
    log::Entry(log::Severity::Warning).write(Text::format("Extensions path not specified."));
    return search;
}

} // namespace tavin::xtn
