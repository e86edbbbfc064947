/*
 * Creates uniquely named hidden files next to a target, for the caller to fill and rename over it.
 * The path form opens the target's directory and hands over to the descriptor form, which tries
 * random names.
 */
#include "tavin/util/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace tavin::util {

int create_temporary_file_beside(const std::filesystem::path& target, std::filesystem::path& temporary) {
    // A bare file name has an empty parent path, which open would reject.
    const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
    const int opened = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) return -1;
    std::string name;
    const int descriptor = create_temporary_file_in(opened, target.filename().string(), name);
    // The close below may overwrite errno, so the creation error is kept and restored for the
    // caller.
    const int error = errno;
    ::close(opened);
    if (descriptor < 0) {
        errno = error;
        return -1;
    }
    temporary = directory / name;
    return descriptor;
}

int create_temporary_file_in(int directory, const std::string& name, std::string& temporary) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
        temporary = "." + name + suffix;
        // O_EXCL makes a taken name fail with EEXIST, which draws another; any other error ends
        // the loop.
        const int descriptor =
            ::openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            struct stat status {};
            // fchmod is not subject to the umask, unlike the mode given to openat.
            if (::fstatat(directory, name.c_str(), &status, 0) == 0) ::fchmod(descriptor, status.st_mode & 07777);
            return descriptor;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace tavin::util
