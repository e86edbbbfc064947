/*
 * Saves the variable or directory on construction and puts it back on destruction, so nested
 * scopes unwind in reverse order.
 */
#include "support/scoped_env.h"

#include <cstdlib>

namespace tavin::test {

Scoped_env::Scoped_env(const char* name, const char* value) : name_(name) {
    // Copied, since setenv may invalidate getenv's pointer; no value in old_ means the variable
    // was unset.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
}

Scoped_env::~Scoped_env() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
}

Scoped_working_directory::Scoped_working_directory(const std::filesystem::path& directory)
    : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
}

Scoped_working_directory::~Scoped_working_directory() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
}

} // namespace tavin::test
