/*
 * Makes an SVG icon that shows a short label derived from a text. The text is split into UTF-8
 * characters, shortened to a label, escaped for XML and put into a fixed template. Lengths are
 * counted in characters, not bytes, so accented letters do not change the layout. Broken bytes are
 * carried along with a mark until the escaping step replaces them.
 */
#include "tavin/cmp/text_icon.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tavin::cmp {

namespace {

// The names in braces must match those in make_text_icon, and each may occur only once because
// replace_first fills a single place.
constexpr const char* icon_template =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
    "<svg version=\"1.1\" id=\"Layer_1\" xmlns=\"http://www.w3.org/2000/svg\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" x=\"0px\" y=\"0px\" width=\"512px\" height=\"512px\" "
    "viewBox=\"0 0 512 512\" enable-background=\"new 0 0 512 512\" xml:space=\"preserve\">\n"
    "<rect x=\"0\" y=\"0\" width=\"512\" height=\"512\" fill=\"#424242\"/>\n"
    "<text x=\"256\" y=\"{BASE_LINE}\" font-size=\"{FONT_SIZE}\" fill=\"#FFFFFE\" "
    "text-anchor=\"middle\">{PLACEHOLDER}</text>\n"
    "</svg>\n";

// One character of the text: the bytes of one UTF-8 code point, or a single
// byte that is not part of a valid sequence.
struct Character {
    std::string bytes;
    bool valid = true;
};

// Length of the valid UTF-8 sequence at position i, or 0 (overlong forms,
// surrogates and values above U+10FFFF are invalid).
std::size_t utf8_sequence_length(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t n;
    // Bounds for the second byte, narrowed for four lead bytes: 0xE0 and 0xF0 to exclude overlong
    // forms, 0xED to exclude surrogates, 0xF4 to stop at U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this test also keeps the reads below
    // within the string.
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return n;
}

std::vector<Character> split_characters(const std::string& text) {
    std::vector<Character> characters;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8_sequence_length(text, i);
        if (n == 0) {
            characters.push_back({text.substr(i, 1), false});
            // Only the one bad byte is skipped, so a valid character right after it is still
            // recognised.
            ++i;
        } else {
            characters.push_back({text.substr(i, n), true});
            i += n;
        }
    }
    return characters;
}

std::vector<Character> make_label(const std::vector<Character>& text) {
    // Up to four characters, blanks included, are shown unchanged.
    if (text.size() <= 4) return text;
    std::vector<std::vector<Character>> words(1);
    for (const auto& c : text) {
        if (c.bytes == " ") {
            words.emplace_back();
        } else {
            words.back().push_back(c);
        }
    }
    std::vector<Character> label;
    // A single long word keeps three characters and a point: "Reader" becomes "Rea.". Several
    // words give their initials: "Video File Reader" becomes "VFR".
    if (words.size() == 1) {
        const auto& word = words.front();
        label.assign(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, word.size())));
        label.push_back({".", true});
    } else {
        for (const auto& word : words) {
            // Leading, trailing or doubled blanks produce empty words, which have no initial.
            if (!word.empty()) label.push_back(word.front());
        }
    }
    return label;
}

// The label as XML character data: markup characters escaped, characters
// that XML 1.0 does not allow (control characters, broken UTF-8) replaced
// by U+FFFD. Ordinary labels come out unchanged.
std::string to_xml_text(const std::vector<Character>& label) {
    std::string out;
    for (const auto& c : label) {
        if (!c.valid) {
            out += "\xEF\xBF\xBD";
            continue;
        }
        // The first byte exists because split_characters stores no empty character.
        const unsigned char first = static_cast<unsigned char>(c.bytes[0]);
        if (c.bytes == "&") {
            out += "&amp;";
        } else if (c.bytes == "<") {
            out += "&lt;";
        } else if (c.bytes == ">") {
            out += "&gt;";
        } else if ((first < 0x20 && first != '\t' && first != '\n' && first != '\r') ||
                   c.bytes == "\xEF\xBF\xBE" || c.bytes == "\xEF\xBF\xBF") {
            // U+FFFE and U+FFFF are well-formed UTF-8 but not allowed in XML 1.0, so they are
            // matched by their bytes.
            out += "\xEF\xBF\xBD";
        } else {
            out += c.bytes;
        }
    }
    return out;
}

void replace_first(std::string& text, const std::string& what, const std::string& with) {
    const auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
}

} // namespace

std::string make_text_icon(const std::string& text) {
    const auto label = make_label(split_characters(text));
    const char* font_size = "190";
    const char* base_line = "300";
    // Shorter labels get larger type and a lower base line: "AB" uses 380 and 400, "VFR" 200 and
    // 340, and "Rea." the values set above.
    if (label.size() <= 2) {
        font_size = "380";
        base_line = "400";
    } else if (label.size() == 3) {
        font_size = "200";
        base_line = "340";
    }
    std::string icon = icon_template;
    replace_first(icon, "{FONT_SIZE}", font_size);
    replace_first(icon, "{BASE_LINE}", base_line);
    // Filled last, so the label text is never searched for placeholders.
    replace_first(icon, "{PLACEHOLDER}", to_xml_text(label));
    return icon;
}

} // namespace tavin::cmp
