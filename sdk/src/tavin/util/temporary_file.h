#pragma once
// New files that are written beside their target and renamed into place,
// so a reader finds the old file or the whole new one, never a part.

#include <filesystem>

namespace tavin::util {

// Creates a new, empty file in the target's directory under a hidden
// unique name, open for writing, with the mode of the target when it exists
// (else 0666 less the umask). Returns the descriptor and sets `temporary`
// to its path; -1, with errno set, when no such file can be made.
int create_temporary_file_beside(const std::filesystem::path& target, std::filesystem::path& temporary);

} // namespace tavin::util
