/*
 * Ties a uniquely named temporary directory to an object's lifetime, from constructor to
 * destructor.
 */
#include "support/scratch_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tavin::fuzz {

Scratch_dir::Scratch_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavin-fuzz-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the real name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
}

Scratch_dir::~Scratch_dir() {
    // Keeps removal failures from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void Scratch_dir::clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(path_)) std::filesystem::remove_all(entry.path());
}

} // namespace tavin::fuzz
