// The main of a fuzz target built without libFuzzer: runs the target once
// over every file named, or found below a directory named, in name order,
// so a corpus replays the same way each time. A crash, an abort or a
// broken property ends the run with the file's name printed first.
//
//   fuzz_json fuzz/corpus/json [more files or directories]
//   fuzz_json -malloc_limit_mb=64 fuzz/corpus/json
//
// Like libFuzzer, a single allocation above the malloc limit (default
// 64 MiB, far beyond any corpus input) is a finding: a parser that sizes
// a buffer from a length field of its input would otherwise pass here.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::atomic<std::size_t> malloc_limit{std::size_t{64} << 20};

void* checked_allocation(std::size_t size) {
    if (size > malloc_limit.load(std::memory_order_relaxed)) {
        std::fprintf(stderr, "allocation of %zu bytes exceeds the malloc limit\n", size);
        std::abort();
    }
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

std::vector<std::filesystem::path> inputs_below(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(path)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }
    return files;
}

} // namespace

void* operator new(std::size_t size) { return checked_allocation(size); }
void* operator new[](std::size_t size) { return checked_allocation(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("-malloc_limit_mb=")) {
            malloc_limit = std::strtoull(argv[i] + 17, nullptr, 10) << 20;
            continue;
        }
        if (argument.starts_with("-")) continue;  // libFuzzer's other flags mean nothing here
        if (!std::filesystem::exists(argument)) {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
        auto found = inputs_below(argument);
        files.insert(files.end(), found.begin(), found.end());
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s [-malloc_limit_mb=N] FILE_OR_DIRECTORY...\n", argv[0]);
        return 2;
    }
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.eof() && in.fail()) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 2;
        }
        std::fprintf(stderr, "Running: %s\n", file.c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::fprintf(stderr, "Executed %zu inputs\n", files.size());
    // Ends without running static destructors: the targets that keep a
    // server layer for the process leave its threads running, and they
    // must not meet the statics of the libraries being torn down.
    std::fflush(nullptr);
    std::_Exit(0);
}
