/*
 * Reports a broken property on standard error, then aborts.
 */
#include "support/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace tavin::fuzz {

void fail(std::string_view condition, std::string_view what, const char* file, int line) {
    // The views need not end in a null, so lengths are passed.
    std::fprintf(stderr, "%s:%d: fuzz property broken: %.*s (%.*s)\n", file, line, int(what.size()), what.data(),
                 int(condition.size()), condition.data());
    std::fflush(stderr);
    std::abort();
}

} // namespace tavin::fuzz
