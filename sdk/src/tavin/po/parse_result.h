#pragma once
// What option parsing tells the entry point: stop now with the exit code, or
// go on (exit_code then carries nothing).

#include <cstdint>

namespace tavin::po {

struct Parse_result {
    bool stop = false;
    std::int32_t exit_code = 0;
};

} // namespace tavin::po
