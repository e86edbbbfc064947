/*
 * Checks both root directories, then walks the source tree once and recreates each entry under the
 * destination according to the entry's own type.
 */
#include "tavin/util/copy_directory_tree.h"

#include <string>

#include <boost/filesystem/operations.hpp>

#include "tavin/core/exception.h"

namespace tavin::util {

namespace fs = boost::filesystem;

void copy_directory_tree(const fs::path& source, const fs::path& destination, bool fail_if_destination_exists) {
    boost::system::error_code ec;
    // With an error code passed in, a failed look-up gives false, so a missing source gets the
    // message below.
    if (!fs::is_directory(source, ec)) {
        throw Filesystem_exception(
            format(Text::format("Source directory \"%s\" does not exist or is not a directory."), source.string()));
    }
    if (!fs::exists(destination, ec)) {
        if (!fs::create_directory(destination))
            throw Filesystem_exception(
                format(Text::format("Cannot create destination directory \"%s\"."), destination.string()));
    } else if (fail_if_destination_exists) {
        throw Filesystem_exception(
            format(Text::format("Destination directory \"%s\" already exists."), destination.string()));
    }

    const std::string source_text = source.string();
    // A directory is visited before its contents, so a parent exists by the time its entries are
    // copied.
    for (fs::recursive_directory_iterator it(source), end; it != end; ++it) {
        const fs::path& from = it->path();
        std::string relative = from.string();
        // Source "/a/t" and entry "/a/t/x/f" leave "/x/f".
        relative.erase(0, source_text.size());
        const fs::path to = destination / relative;

        // Reads the status of the link itself, so a link to a directory takes the first branch.
        const auto status = it->symlink_status();
        if (fs::is_symlink(status)) {
            fs::copy_symlink(from, to);
        } else if (fs::is_directory(status)) {
            // Returns false for a directory already there; ignoring that is what merges the trees.
            fs::create_directory(to, from);
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(from, to, fs::copy_options::none);
        } else {
            throw fs::filesystem_error("boost::filesystem::copy", from, to,
                                       boost::system::errc::make_error_code(boost::system::errc::not_supported));
        }
    }
}

} // namespace tavin::util
