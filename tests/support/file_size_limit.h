#pragma once
// Makes writes beyond the given file size fail with EFBIG (and not kill the
// process) while the object lives. The limit holds for the whole process.

#include <sys/resource.h>

#include <csignal>

namespace tavin::test {

class File_size_limit {
public:
    explicit File_size_limit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~File_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    File_size_limit(const File_size_limit&) = delete;
    File_size_limit& operator=(const File_size_limit&) = delete;

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

} // namespace tavin::test
