#pragma once
// New files that are written beside their target and renamed into place,
// so a reader finds the old file or the whole new one, never a part.

#include <filesystem>
#include <string>

namespace tavin::util {

// Creates a new, empty file in the target's directory under a hidden
// unique name, open for writing, with the mode of the target when it exists
// (else 0666 less the umask). Returns the descriptor and sets `temporary`
// to its path; -1, with errno set, when no such file can be made.
int create_temporary_file_beside(const std::filesystem::path& target, std::filesystem::path& temporary);

// The same inside the open directory `directory`, beside its entry `name`;
// `temporary` gets the new file's name in that directory. The new file is
// never reached through a symbolic link.
int create_temporary_file_in(int directory, const std::string& name, std::string& temporary);

} // namespace tavin::util
