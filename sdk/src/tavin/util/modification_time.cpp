/*
 * Reads the file status with one stat call and returns the seconds of its modification time, or
 * throws with the errno of the failure.
 */
#include "tavin/util/modification_time.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace tavin::util {

std::int64_t modification_time(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw std::filesystem::filesystem_error("cannot read the modification time", path,
                                                std::error_code(errno, std::generic_category()));
    // The nanosecond part is dropped, so two changes within one second give the same value.
    return static_cast<std::int64_t>(status.st_mtim.tv_sec);
}

} // namespace tavin::util
