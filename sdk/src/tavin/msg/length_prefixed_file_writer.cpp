/*
 * Collects length-prefixed records in a temporary file and moves it over the target with one
 * rename at close. The first write opens the temporary file, and further writes append to it, each
 * with its own prefix. A failed open or write sets failed_, which is not reset and makes close
 * remove the temporary file instead of renaming it. A null file_ means that nothing is open, so
 * close returns false and discard does nothing.
 */
#include "tavin/msg/length_prefixed_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/util/temporary_file.h"

namespace tavin::msg {

namespace {

void log_error(const char* pattern, const std::filesystem::path& path) {
    log::Entry(log::Severity::Error).write(format(Text::format(pattern), path.string()));
}

// Takes the errno value saved at the failure, since calls made after it may change errno.
void log_close_error(const std::filesystem::path& path, int error) {
    log::Entry(log::Severity::Error)
        .write(format(Text::format("Error closing file '%s': %s"), path.string(), std::strerror(error)));
}

} // namespace

Length_prefixed_file_writer::Length_prefixed_file_writer(std::filesystem::path path) : path_(std::move(path)) {}

Length_prefixed_file_writer::~Length_prefixed_file_writer() { discard(); }

// Settles the final target first, then creates the temporary file beside it, because rename cannot
// move a file across file systems.
bool Length_prefixed_file_writer::open() {
    std::error_code error;
    // Write through a symbolic link to the file it names, as an in-place
    // write would, instead of replacing the link.
    if (std::filesystem::is_symlink(path_, error)) {
        const auto resolved = std::filesystem::weakly_canonical(path_, error);
        if (!error) path_ = resolved;
    }
    // Only a regular file is replaced: renaming over a device or a
    // directory is never what a pipeline writer means.
    const auto status = std::filesystem::status(path_, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return false;

    const int descriptor = util::create_temporary_file_beside(path_, temporary_path_);
    if (descriptor < 0) return false;
    file_ = ::fdopen(descriptor, "wb");
    // On success the stream owns the descriptor and fclose releases it; on failure it still has to
    // be closed by hand.
    if (file_ == nullptr) {
        ::close(descriptor);
        ::unlink(temporary_path_.c_str());
        return false;
    }
    return true;
}

std::size_t Length_prefixed_file_writer::write(const void* bytes, std::size_t count) {
    // After a failed open, failed_ stops further attempts: later writes log again and return 0.
    if (file_ == nullptr && (failed_ || !open())) {
        failed_ = true;
        log_error("Error opening file '%s'.", path_);
        return 0;
    }
    const auto length = cast_to<std::uint32_t>(count);
    // The shifts give the lowest byte first on any host: a count of 258 is stored as 02 01 00 00.
    const unsigned char prefix[4] = {
        static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
        static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    // An empty record is just its four zero bytes, so bytes may be null when count is 0.
    if (std::fwrite(prefix, 1, sizeof prefix, file_) != sizeof prefix ||
        (count != 0 && std::fwrite(bytes, 1, count, file_) != count) || std::ferror(file_)) {
        failed_ = true;
        log_error("Error writing to file '%s'.", path_);
        return 0;
    }
    return count + sizeof prefix;
}

bool Length_prefixed_file_writer::close() {
    if (file_ == nullptr) return false;
    std::FILE* file = file_;
    // Cleared at once so that the destructor does not close the stream a second time.
    file_ = nullptr;
    int error = 0;
    // The order matters: fflush hands the buffered bytes to the kernel, fsync pushes them to
    // storage, and the rename comes last, so the target name does not point at unsaved data. The
    // first error is kept for the log.
    if (std::fflush(file) != 0) error = errno;
    if (error == 0 && ::fsync(::fileno(file)) != 0) error = errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    if (error == 0 && !failed_ && std::rename(temporary_path_.c_str(), path_.c_str()) != 0) error = errno;
    if (error != 0) log_close_error(path_, error);
    if (error != 0 || failed_) {
        ::unlink(temporary_path_.c_str());
        return false;
    }
    return true;
}

void Length_prefixed_file_writer::discard() noexcept {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    ::unlink(temporary_path_.c_str());
}

} // namespace tavin::msg
