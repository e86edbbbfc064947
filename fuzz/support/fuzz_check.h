#pragma once
// Property checks inside fuzz targets. A broken property ends the run the
// way a crash does, so libFuzzer keeps the input and a corpus replay fails.

#include <string_view>

namespace tavin::fuzz {

// Prints what broke and aborts.
[[noreturn]] void fail(std::string_view condition, std::string_view what, const char* file, int line);

} // namespace tavin::fuzz

#define TAVIN_FUZZ_CHECK(condition, what) \
    ((condition) ? (void)0 : ::tavin::fuzz::fail(#condition, (what), __FILE__, __LINE__))
