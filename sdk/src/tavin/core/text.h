#pragma once
// tavin::Text: the value type of every message text of the SDK (log lines,
// exception messages, help texts, display names), and tavin::format, which
// fills a printf-style template with string arguments.
//
// Every formatted text is at most 999 characters: longer output is cut
// silently. Templates use only "%s" conversions ("%%" for a percent sign);
// arguments are copied literally, never read as templates.

#include <string>

namespace tavin {

struct Text {
    std::string text;
    // True for a template written in source (may hold "%s" conversions),
    // false for plain run-time text. Carried along, never branched on.
    bool is_format = false;

    Text() = default;
    Text(std::string characters, bool format = false) : text(std::move(characters)), is_format(format) {}
    // Throws Invalid_pointer for a null pointer.
    Text(const char* characters, bool format = false);

    // A template written in source.
    static Text format(const char* characters) { return Text(characters, true); }

    // Compares the characters only, not the template flag.
    bool equals(const Text& other) const noexcept { return text == other.text; }
    bool operator==(const Text& other) const noexcept { return equals(other); }

    const char* c_str() const noexcept { return text.c_str(); }
};

// Largest length of any formatted text.
inline constexpr std::size_t max_formatted_length = 999;

Text format(const Text& pattern, std::string a1);
Text format(const Text& pattern, std::string a1, std::string a2);
Text format(const Text& pattern, std::string a1, std::string a2, std::string a3);
Text format(const Text& pattern, std::string a1, std::string a2, std::string a3, std::string a4);
Text format(const Text& pattern, std::string a1, std::string a2, std::string a3, std::string a4,
            std::string a5, std::string a6, std::string a7);

// "%s: %s" with the prefix and the text: an owner's name in front of a text.
Text prefix_message(const Text& prefix, const Text& text);

} // namespace tavin
