#include "tavin/util/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

namespace tavin::util {

int create_temporary_file_beside(const std::filesystem::path& target, std::filesystem::path& temporary) {
    const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
        temporary = directory / ("." + target.filename().string() + suffix);
        const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            struct stat status {};
            if (::stat(target.c_str(), &status) == 0) ::fchmod(descriptor, status.st_mode & 07777);
            return descriptor;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace tavin::util
