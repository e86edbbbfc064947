#pragma once
// A directory of the process for targets that read files: made once under
// the temporary directory, emptied before each input, removed at exit.

#include <filesystem>

namespace tavin::fuzz {

class Scratch_dir {
public:
    Scratch_dir();
    ~Scratch_dir();
    Scratch_dir(const Scratch_dir&) = delete;
    Scratch_dir& operator=(const Scratch_dir&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    // Removes everything inside, keeps the directory.
    void clear() const;

private:
    std::filesystem::path path_;
};

} // namespace tavin::fuzz
