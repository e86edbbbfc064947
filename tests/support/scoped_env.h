#pragma once
// Sets or unsets an environment variable, or changes the working directory,
// for one scope, and restores the former state after it.

#include <filesystem>
#include <optional>
#include <string>

namespace tavin::test {

class Scoped_env {
public:
    // A null value unsets the variable.
    Scoped_env(const char* name, const char* value);
    ~Scoped_env();
    Scoped_env(const Scoped_env&) = delete;
    Scoped_env& operator=(const Scoped_env&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

class Scoped_working_directory {
public:
    explicit Scoped_working_directory(const std::filesystem::path& directory);
    ~Scoped_working_directory();
    Scoped_working_directory(const Scoped_working_directory&) = delete;
    Scoped_working_directory& operator=(const Scoped_working_directory&) = delete;

private:
    std::filesystem::path old_;
};

} // namespace tavin::test
