/*
 * Walks the search paths and returns a map from directory to its parsed settings and, in a
 * restricted search, the root its libraries are checked against. One Walk runs per search path,
 * and all of them share the result map and the set of visited directories. The filesystem queries
 * take error codes, so an unreadable place is reported or passed over and the search goes on.
 */
#include "tavin/xtn/extension_directories.h"

#include <set>
#include <system_error>

#include <boost/property_tree/json_parser.hpp>

#include "tavin/log/entry.h"
#include "tavin/xtn/is_safe_to_load.h"

namespace tavin::xtn {

namespace fs = std::filesystem;

namespace {

void warn_not_a_directory(const fs::path& path) {
    log::Entry(log::Severity::Warning)
        .write(format(Text::format("Extensions path '%s' is not a directory."), path.string()));
}

class Walk {
public:
    Walk(Extension_directories& found, std::set<fs::path>& visited, std::optional<fs::path> root)
        : found_(found), visited_(visited), root_(std::move(root)) {}

    void enter(const fs::path& directory) {
        std::error_code ec;
        const auto canonical = fs::canonical(directory, ec);
        if (ec) return warn_not_a_directory(directory);
        // Inserting the canonical path before descending is what ends link loops: a link back to a
        // parent resolves to a path already in the set.
        if (!visited_.insert(canonical).second) return;
        // A refused directory also hides what lies below it on this route, because the descent
        // happens further down.
        if (root_ && !is_safe_to_load(directory, *root_)) return;
        // Settings are read before listing, so a directory that holds readable settings but cannot
        // be listed is still recorded.
        read_settings(directory);

        fs::directory_iterator entries(directory, ec);
        if (ec) return warn_not_a_directory(directory);
        // Collected first, so that no listing stays open during the descent.
        std::vector<fs::path> subdirectories;
        // A failed increment turns the iterator into the end iterator, so the loop stops and ec
        // tells that apart from a complete listing. Subdirectories collected until then are still
        // entered.
        for (const fs::directory_iterator end; entries != end; entries.increment(ec)) {
            // A separate error code keeps one unreadable entry from looking like a failed listing;
            // that entry just does not count as a directory.
            std::error_code status_error;
            if (fs::is_directory(entries->status(status_error))) subdirectories.push_back(entries->path());
        }
        if (ec) warn_not_a_directory(directory);
        for (const auto& subdirectory : subdirectories) enter(subdirectory);
    }

private:
    void read_settings(const fs::path& directory) {
        const auto file = directory / extension_settings_file_name;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return;
        Extension_directory entry{{}, root_};
        try {
            boost::property_tree::read_json(file.string(), entry.settings);
        } catch (const std::exception& e) {
            log::Entry(log::Severity::Warning)
                .write(format(Text::format("No valid extension settings at '%s': %s"), file.string(), e.what()));
            entry.settings.clear();
        }
        // The key is the path as reached, not the canonical one, so it shows the route through any
        // link.
        found_.emplace(directory, std::move(entry));
    }

    Extension_directories& found_;
    // Canonical paths of the directories entered, over all search paths.
    std::set<fs::path>& visited_;
    std::optional<fs::path> root_;
};

} // namespace

Extension_directories find_extension_directories(const Extension_search& search) {
    Extension_directories found;
    std::set<fs::path> visited;
    for (const auto& path : search.paths) {
        std::error_code ec;
        if (!fs::is_directory(path, ec)) {
            warn_not_a_directory(path);
            continue;
        }
        log::Entry(log::Severity::Info)
            .write(format(Text::format("Looking for extensions in directory '%s'."), path.string()));
        std::optional<fs::path> root;
        if (search.restricted) {
            // Made canonical once here, so the whole walk compares against the same resolved root.
            root = fs::canonical(path, ec);
            if (ec) {
                warn_not_a_directory(path);
                continue;
            }
        }
        Walk(found, visited, root).enter(path);
    }
    return found;
}

} // namespace tavin::xtn
