#pragma once
// Recursive copy of a directory tree, used to fill new recording
// directories from template directories.

#include <boost/filesystem/path.hpp>

namespace tavin::util {

// Copies the tree below `source` into `destination`, which is created as
// one directory when missing (its parent must exist). Directories are
// created with the attributes of their source (an existing one is merged
// into), regular files are copied without overwriting, symbolic links are
// copied as links and not followed.
//
// Throws util::Filesystem_exception with
//   "Source directory \"%s\" does not exist or is not a directory.",
//   "Cannot create destination directory \"%s\"." or
//   "Destination directory \"%s\" already exists." (when
//   `fail_if_destination_exists`),
// and the file-system library's error (with the operation and both paths)
// for an entry that cannot be copied, such as a file already present or an
// entry of another kind. What was copied before stays.
void copy_directory_tree(const boost::filesystem::path& source, const boost::filesystem::path& destination,
                         bool fail_if_destination_exists);

} // namespace tavin::util
