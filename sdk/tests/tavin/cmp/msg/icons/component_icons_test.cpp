/*
 * Checks the component icons as finished SVG text. The helpers pull the root element's attributes,
 * the title and the pixel sizes of embedded PNGs out of that text, and the first test compares
 * them with a table before handing each icon to xmllint and rsvg-convert as a file. Both tools
 * therefore have to be installed where the tests run. The other tests cover the encoding of one
 * icon and the labels drawn for components that have no artwork.
 */
#include "tavin/cmp/msg/icons/component_icons.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tavin/cmp/text_icon.h"

namespace tavin::cmp::msg::icons {
namespace {

struct Pixel_size {
    std::uint32_t width;
    std::uint32_t height;
    bool operator==(const Pixel_size&) const = default;
};

// The whitespace demanded before the name keeps "width" from matching inside "stroke-width". The
// name goes into the pattern unescaped, so it must hold no regex characters. A missing attribute
// gives nullopt, while an empty one gives an empty string.
std::optional<std::string> attribute(const std::string& element, const std::string& name) {
    const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
    std::smatch match;
    if (!std::regex_search(element, match, pattern)) return std::nullopt;
    return match[1];
}

// The text from `open` to `close`, both excluded; searched with find,
// since the documents hold long data URIs.
std::optional<std::string> between(const std::string& text, const std::string& open, const std::string& close,
                                   std::size_t from = 0) {
    const auto start = text.find(open, from);
    if (start == std::string::npos) return std::nullopt;
    const auto end = text.find(close, start + open.size());
    if (end == std::string::npos) return std::nullopt;
    return text.substr(start + open.size(), end - start - open.size());
}

// Ends at the first ">", so an attribute value holding that character would cut the element short.
// Text without "<svg" gives "<svg>", in which no attribute is found.
std::string svg_element(const std::string& svg) { return "<svg" + between(svg, "<svg", ">").value_or("") + ">"; }

std::optional<std::string> title(const std::string& svg) { return between(svg, "<title>", "</title>"); }

// Each character adds six bits, and a byte is taken off the top as soon as eight are waiting. For
// "TQ==", T is 19 and Q is 16, so the buffer holds 19 * 64 + 16 = 1240 with 12 bits waiting;
// shifted right by 4 that is 77, the letter M, and the four bits left over are dropped at the
// padding.
std::string base64_decode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const auto index = alphabet.find(c);
        if (index == std::string::npos) break;  // padding
        // Bits already written out stay in the buffer and are shifted off its top in time. At most
        // 12 bits are waiting at once, so 32 are enough.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

// The pixel sizes of the PNGs embedded as data URIs, from their headers.
std::vector<Pixel_size> embedded_png_sizes(const std::string& svg) {
    static const std::string prefix = "data:image/png;base64,";
    std::vector<Pixel_size> sizes;
    // The search resumes one past the last hit, so the same URI is not counted twice, and sizes
    // come out in document order.
    for (auto at = svg.find(prefix); at != std::string::npos; at = svg.find(prefix, at + 1)) {
        const auto png = base64_decode(between(svg, prefix, "\"", at).value_or(""));
        // The 24 bytes are the 8-byte signature, the chunk's 4-byte length, its type "IHDR", and 4
        // bytes each for width and height. An image that fails the check is recorded as 0x0 rather
        // than skipped, so that it shows up as a mismatch in the comparison.
        if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) {
            sizes.push_back({0, 0});
            continue;
        }
        const auto be32 = [&](std::size_t at) {
            std::uint32_t value = 0;
            // Without the cast to unsigned char, a byte above 0x7F would be sign-extended where
            // char is signed and spoil the higher bits. The bytes 0, 0, 1, 3 give 256 + 3 = 259.
            for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(png[at + i]);
            return value;
        };
        sizes.push_back({be32(16), be32(20)});
    }
    return sizes;
}

// The tools' output is discarded and only the status counts. A tool that is not installed also
// gives a nonzero status, so it fails the test instead of skipping it.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

TEST(ComponentIcons, ArtworkIsWellFormedRendersAndHasItsSizeAndTitle) {
    struct Case {
        const char* name;
        std::function<std::string()> make;
        const char* width;  // nullptr: no such attribute
        const char* height;
        const char* view_box;
        const char* title;
        std::vector<Pixel_size> pngs;
    };
    const Case cases[] = {
        {"constant ascii", make_constant_ascii_icon, nullptr, nullptr, "0 0 56 56", nullptr, {}},
        {"disk cleaner", make_disk_cleaner_icon, "37.1157", "32.6733", "0 0 37.1157 32.6733", "disk_cleaner",
         {{259, 228}}},
        {"gate", make_gate_icon, "33.952", "40.1211", "0 0 33.952 40.1211", "gate_icon_1", {}},
        {"inverter", make_inverter_icon, "35.0891", "36.0291", "0 0 35.0891 36.0291", "inverter_component_blue", {}},
        {"not", make_not_icon, "35.0891", "36.0291", "0 0 35.0891 36.0291", "not_component_blue", {}},
        {"ptz button mapper", make_ptz_button_mapper_icon, "33.1427", "33.1428", "0 0 33.1427 33.1428", nullptr, {}},
        {"signal generator", make_signal_generator_icon, "190px", "160px", nullptr, nullptr, {}},
        {"system status", make_system_status_icon, "36.24", "27.84", "0 0 36.24 27.84", "system_status",
         {{151, 116}}},
        {"timer", make_timer_icon, "35.5725", "35.5725", "0 0 35.5725 35.5725", "timer", {{190, 247}}},
    };
    // Turns the table's nullptr into nullopt, which compares equal only to an attribute or title
    // that is absent, not to one that is empty.
    const auto optional_text = [](const char* text) {
        return text ? std::optional<std::string>(text) : std::nullopt;
    };
    const test::Temp_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto svg = c.make();
        // A second call must give the same text, so an icon may not contain anything that changes
        // between calls.
        EXPECT_EQ(svg, c.make());
        const auto root = svg_element(svg);
        ASSERT_FALSE(root.empty());
        EXPECT_EQ(attribute(root, "width"), optional_text(c.width));
        EXPECT_EQ(attribute(root, "height"), optional_text(c.height));
        EXPECT_EQ(attribute(root, "viewBox"), optional_text(c.view_box));
        EXPECT_EQ(title(svg), optional_text(c.title));
        EXPECT_EQ(embedded_png_sizes(svg), c.pngs);

        const auto path = dir / (std::string(c.name) + ".svg");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before xmllint opens it.
        std::ofstream(path, std::ios::binary) << svg;
        // Case names such as "disk cleaner" contain spaces, so the paths need their quotes.
        EXPECT_EQ(run("xmllint --noout --nonet '" + path.string() + "'"), 0);
        const auto png = dir / (std::string(c.name) + ".png");
        EXPECT_EQ(run("rsvg-convert -w 64 -o '" + png.string() + "' '" + path.string() + "'"), 0);
        // file_size throws for a missing file, so existence is asked first and a missing picture
        // counts as zero bytes.
        EXPECT_GT(std::filesystem::exists(png) ? std::filesystem::file_size(png) : 0u, 0u);
    }
}

TEST(ComponentIcons, ConstantAsciiIsAnSvg11DocumentInLatin1) {
    const auto svg = make_constant_ascii_icon();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"",
                        0),
              0u);
    // Bytes below 0x80 mean the same in Latin-1 and UTF-8, so the declared encoding holds however
    // the text is read.
    for (const char c : svg) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
}

TEST(ComponentIcons, ComponentsWithoutArtworkShowTheirInitials) {
    const struct {
        const char* display_name;
        const char* label;
        const char* font_size;
    } cases[] = {
        {"Constant Value", "CV", "380"},       {"Coordinate Combiner", "CC", "380"},
        {"Matrix Filter", "MF", "380"},        {"Numerical Binary Operator", "NBO", "200"},
        {"PTZ Button Sensor", "PBS", "200"},   {"Real To Logical", "RTL", "200"},
        {"Sensor Filter", "SF", "380"},        {"Source ID Renamer", "SIR", "200"},
        {"Stream Desequencer", "SD", "380"},   {"Toggle", "Tog.", "190"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display_name);
        const auto svg = make_text_icon(c.display_name);
        EXPECT_NE(svg.find(std::string("font-size=\"") + c.font_size + "\""), std::string::npos);
        // The ">" and the closing tag pin both ends of the label, so "SF" could not pass as part
        // of a longer one.
        EXPECT_NE(svg.find(std::string(">") + c.label + "</text>"), std::string::npos);
    }
}

} // namespace
} // namespace tavin::cmp::msg::icons
