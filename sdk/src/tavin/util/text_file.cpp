#include "tavin/util/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "tavin/util/path_text.h"
#include "tavin/util/temporary_file.h"

namespace tavin::util {

namespace fs = std::filesystem;

namespace {

// Owns one open file descriptor.
class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) noexcept : descriptor_(descriptor) {}
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            descriptor_ = std::exchange(other.descriptor_, -1);
        }
        return *this;
    }
    ~Descriptor() { reset(); }

    int handle() const noexcept { return descriptor_; }
    explicit operator bool() const noexcept { return descriptor_ >= 0; }
    // Closes now; the error of close, or 0.
    int close() noexcept {
        if (descriptor_ < 0) return 0;
        const int result = ::close(std::exchange(descriptor_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    void reset() noexcept {
        if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    }
    int descriptor_;
};

std::error_code error_of(int number) { return {number, std::generic_category()}; }
std::error_code last_error() { return error_of(errno); }

// The whole contents of an open regular file; empty for anything else.
std::string read_all(const Descriptor& file) {
    struct stat status {};
    if (!file || ::fstat(file.handle(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
    std::string text;
    text.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(file.handle(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return {};
        if (count == 0) return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

std::error_code write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return last_error();
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

// Writes the bytes to a new file in the directory and renames it over
// `name`; the new file is removed when any step fails.
std::error_code replace_in(const Descriptor& directory, const std::string& name, std::string_view bytes) {
    std::string temporary;
    Descriptor file(create_temporary_file_in(directory.handle(), name, temporary));
    if (!file) return last_error();
    std::error_code error = write_all(file.handle(), bytes);
    if (!error && ::fsync(file.handle()) != 0) error = last_error();
    if (const int closed = file.close(); closed != 0 && !error) error = error_of(closed);
    if (!error && ::renameat(directory.handle(), temporary.c_str(), directory.handle(), name.c_str()) != 0)
        error = last_error();
    if (error) ::unlinkat(directory.handle(), temporary.c_str(), 0);
    return error;
}

// The directory that holds the last component of `relative` below `root`,
// opened component by component without following links; creates missing
// directories when asked. Sets `error` when it cannot.
Descriptor open_parent_beneath(const fs::path& root, const fs::path& relative, bool create, std::error_code& error) {
    // The names are compared as the kernel reads them: up to a NUL.
    if (holds_nul(root) || holds_nul(relative)) {
        error = error_of(EINVAL);
        return Descriptor();
    }
    Descriptor directory(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory) {
        error = last_error();
        return directory;
    }
    for (const auto& component : relative.parent_path()) {
        const std::string name = component.string();
        if (name.empty() || name == "." || name == "/") continue;
        if (name == "..") {
            error = error_of(EACCES);
            return Descriptor();
        }
        if (create && ::mkdirat(directory.handle(), name.c_str(), 0777) != 0 && errno != EEXIST) {
            error = last_error();
            return Descriptor();
        }
        Descriptor next(::openat(directory.handle(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            error = last_error();
            return next;
        }
        directory = std::move(next);
    }
    return directory;
}

// The last component of `relative`, or empty when it names no file.
std::string file_name_of(const fs::path& relative) {
    const std::string name = relative.filename().string();
    return name == "." || name == ".." ? std::string() : name;
}

} // namespace

std::string read_text_file(const fs::path& path) {
    if (holds_nul(path)) return {};
    // Non-blocking, so a FIFO at the path is not waited on.
    return read_all(Descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)));
}

std::error_code write_text_file(const fs::path& path, std::string_view bytes) {
    if (holds_nul(path)) return error_of(EINVAL);
    std::error_code ignored;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
    std::error_code error;
    // Replace the file a link names, not the link.
    const fs::path target = fs::weakly_canonical(path, error);
    if (error) return error;
    const std::string name = file_name_of(target);
    if (name.empty()) return error_of(EISDIR);
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    Descriptor directory(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory) return last_error();
    return replace_in(directory, name, bytes);
}

std::string read_text_file_beneath(const fs::path& root, const fs::path& relative) {
    const std::string name = file_name_of(relative);
    if (name.empty() || holds_nul(relative)) return {};
    std::error_code error;
    const Descriptor directory = open_parent_beneath(root, relative, false, error);
    if (error) return {};
    return read_all(
        Descriptor(::openat(directory.handle(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)));
}

std::error_code write_text_file_beneath(const fs::path& root, const fs::path& relative, std::string_view bytes) {
    if (holds_nul(relative)) return error_of(EINVAL);
    const std::string name = file_name_of(relative);
    if (name.empty()) return error_of(relative.filename() == ".." ? EACCES : EISDIR);
    std::error_code error;
    const Descriptor directory = open_parent_beneath(root, relative, true, error);
    if (error) return error;
    // The rename would replace a link rather than follow it; refusing tells
    // the client that the file it named is not what it thought.
    struct stat status {};
    if (::fstatat(directory.handle(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        return error_of(ELOOP);
    return replace_in(directory, name, bytes);
}

} // namespace tavin::util
