#pragma once
// Property values that hold a file-system path. File_path and
// Directory_path differ only in type, so a property can tell a file from a
// directory. Paths compare as paths.

#include <filesystem>

namespace tavin::cmp {

class File_path {
public:
    File_path() = default;
    explicit File_path(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const noexcept { return path_; }

    friend bool operator==(const File_path& a, const File_path& b) { return a.path_ == b.path_; }

private:
    std::filesystem::path path_;
};

class Directory_path {
public:
    Directory_path() = default;
    explicit Directory_path(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const noexcept { return path_; }

    friend bool operator==(const Directory_path& a, const Directory_path& b) { return a.path_ == b.path_; }

private:
    std::filesystem::path path_;
};

} // namespace tavin::cmp
