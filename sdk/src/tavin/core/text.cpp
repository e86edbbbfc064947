#include "tavin/core/text.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "tavin/core/exception.h"

namespace tavin {

namespace {

constexpr std::size_t buffer_size = max_formatted_length + 1;

#ifndef NDEBUG
// Counts the "%s" conversions of a template and rejects any other
// conversion: arguments are passed as C strings, so anything else would be
// undefined behaviour in snprintf.
int count_string_conversions(const char* pattern) {
    int count = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        if (*p != 's') return -1;
        ++count;
    }
    return count;
}
#endif

template <typename... Args>
Text format_impl(const Text& pattern, const Args&... args) {
    // More conversions than arguments, or a conversion other than "%s",
    // would read past the arguments. Extra arguments are allowed and ignored.
    assert(count_string_conversions(pattern.c_str()) >= 0 &&
           count_string_conversions(pattern.c_str()) <= static_cast<int>(sizeof...(Args)));
    std::string work(buffer_size, '\0');
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    const int n = std::snprintf(work.data(), buffer_size, pattern.c_str(), args.c_str()...);
#pragma GCC diagnostic pop
    if (n < 0) return Text();
    work.resize(static_cast<std::size_t>(n) < buffer_size ? static_cast<std::size_t>(n) : max_formatted_length);
    return Text(std::move(work), false);
}

} // namespace

Text::Text(const char* characters, bool format) : is_format(format) {
    if (characters == nullptr) throw_invalid_pointer();
    text = characters;
}

Text format(const Text& pattern, std::string a1) { return format_impl(pattern, a1); }

Text format(const Text& pattern, std::string a1, std::string a2) { return format_impl(pattern, a1, a2); }

Text format(const Text& pattern, std::string a1, std::string a2, std::string a3) {
    return format_impl(pattern, a1, a2, a3);
}

Text format(const Text& pattern, std::string a1, std::string a2, std::string a3, std::string a4) {
    return format_impl(pattern, a1, a2, a3, a4);
}

Text format(const Text& pattern, std::string a1, std::string a2, std::string a3, std::string a4,
            std::string a5, std::string a6, std::string a7) {
    return format_impl(pattern, a1, a2, a3, a4, a5, a6, a7);
}

Text prefix_message(const Text& prefix, const Text& text) {
    return format(Text::format("%s: %s"), prefix.text, text.text);
}

} // namespace tavin
