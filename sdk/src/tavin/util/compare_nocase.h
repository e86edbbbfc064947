#pragma once
// A case-insensitive ordering of C strings, for maps keyed by names (codec
// and format names).

namespace tavin::util {

// Less than, equal to or greater than 0. Bytes are compared as signed 8-bit
// values with bit 0x20 set, which folds ASCII upper-case letters to lower
// case (and also "@[\]^" to "`{|}~"). A string that ends first orders
// first. Null pointers throw Invalid_pointer. Reentrant.
int compare_nocase(const char* first, const char* second);

// Ordering object for std::map<const char*, T, Less_nocase>.
struct Less_nocase {
    bool operator()(const char* first, const char* second) const { return compare_nocase(first, second) < 0; }
};

} // namespace tavin::util
