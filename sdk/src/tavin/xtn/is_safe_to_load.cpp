/*
 * Decides whether a path found in a default place may be used by resolving links first, then
 * testing the location, write permission and owner of the target. The first failed test logs its
 * reason through skip and ends the decision.
 */
#include "tavin/xtn/is_safe_to_load.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "tavin/log/entry.h"

namespace tavin::xtn {

namespace fs = std::filesystem;

namespace {

// Returns false so that a failed test can log and refuse in one return statement.
bool skip(const fs::path& path, const Text& reason) {
    log::Entry(log::Severity::Warning)
        .write(format(Text::format("Skipping extension path '%s': %s."), path.string(), reason.text));
    return false;
}

bool lies_inside(const fs::path& canonical, const fs::path& root) {
    return std::mismatch(root.begin(), root.end(), canonical.begin(), canonical.end()).first == root.end();
}

} // namespace

bool is_safe_to_load(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    const auto canonical = fs::canonical(path, ec);
    if (ec) return skip(path, format(Text::format("it cannot be read: %s"), ec.message()));
    if (!lies_inside(canonical, root)) return skip(path, format(Text::format("it leads out of '%s'"), root.string()));
    // The struct keyword is needed because the function stat hides the type of the same name.
    struct ::stat status {};
    if (::stat(canonical.c_str(), &status) != 0)
        return skip(path, format(Text::format("it cannot be read: %s"), std::generic_category().message(errno)));
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return skip(path, Text("it is writable by group or others"));
    if (status.st_uid != 0 && status.st_uid != ::geteuid())
        return skip(path, Text("it is owned by neither root nor the running user"));
    return true;
}

} // namespace tavin::xtn
