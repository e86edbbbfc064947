/*
 * Walks both strings in step and returns at the first differing byte or the earlier end.
 */
#include "tavin/util/compare_nocase.h"

#include "tavin/core/exception.h"

namespace tavin::util {

int compare_nocase(const char* first, const char* second) {
    if (first == nullptr || second == nullptr) throw_invalid_pointer();
    for (;; ++first, ++second) {
        if (*first == '\0' || *second == '\0') {
            if (*first == *second) return 0;
            return *first == '\0' ? -1 : 1;
        }
        // 'A' (0x41) and 'a' (0x61) both become 0x61; 0xE9 becomes -23 and orders before ASCII.
        const int a = static_cast<signed char>(*first | 0x20);
        const int b = static_cast<signed char>(*second | 0x20);
        if (a != b) return a - b;
    }
}

} // namespace tavin::util
