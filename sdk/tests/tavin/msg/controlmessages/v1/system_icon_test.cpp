/*
 * Compares the SVG drawing of each system generation with its expected size, dimensions and title,
 * and has xmllint confirm that it is well-formed XML. Generations without a drawing must give an
 * empty string, and repeated calls must return the same object.
 */
#include "tavin/msg/controlmessages/v1/system_icon.h"

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace tavin::msg::controlmessages::v1 {
namespace {

// Reads one attribute of the opening svg tag, or "" if it is missing. The [^>]* keeps the match
// inside that tag, and the space before the name stops "width" from matching the end of
// "stroke-width".
std::string attribute(const std::string& svg, const std::string& name) {
    std::smatch match;
    const std::regex pattern("<svg[^>]* " + name + "=\"([^\"]*)\"");
    return std::regex_search(svg, match, pattern) ? match[1].str() : std::string();
}

std::string title(const std::string& svg) {
    std::smatch match;
    return std::regex_search(svg, match, std::regex("<title>([^<]*)</title>")) ? match[1].str() : std::string();
}

TEST(SystemIcon, EachGenerationHasItsDrawing) {
    // An unknown v2 generation is expected to get the same drawing as Silver Newt, hence the two
    // equal rows.
    struct {
        System_version version;
        std::size_t bytes;
        std::string width, height, title;
    } cases[] = {
        {System_version::System_v1_garnet_vole, 8170, "48.087", "53.6914", "Garnet Vole"},
        {System_version::System_v2_copper_wren, 3622, "47.4635", "53", "Copper Wren"},
        {System_version::System_v2_silver_newt, 4002, "255.8122", "287.3264", "Silver Newt"},
        {System_version::System_v2_unknown, 4002, "255.8122", "287.3264", "Silver Newt"},
    };
    test::Temp_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string& svg = system_icon(c.version);
        EXPECT_EQ(svg.size(), c.bytes);
        EXPECT_EQ(attribute(svg, "width"), c.width);
        EXPECT_EQ(attribute(svg, "height"), c.height);
        EXPECT_EQ(title(svg), c.title);
        const auto path = dir / "icon.svg";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // xmllint reads it. Opening it again in the next round truncates the previous icon.
        std::ofstream(path, std::ios::binary) << svg;
        const auto lint = test::shell("xmllint --noout " + test::shell_quote(path.string()) + " 2>&1");
        EXPECT_EQ(lint.exit_code, 0) << lint.out;
    }
}

TEST(SystemIcon, UnknownGenerationsHaveNone) {
    EXPECT_EQ(system_icon(System_version::Unknown), "");
    // A value without a drawing of its own gives "" just as Unknown does.
    EXPECT_EQ(system_icon(static_cast<System_version>(9)), "");
}

TEST(SystemIcon, IsMadeOnce) {
    // Equal addresses, not just equal text, show that the string is stored once and returned by
    // reference.
    EXPECT_EQ(&system_icon(System_version::System_v2_silver_newt), &system_icon(System_version::System_v2_silver_newt));
}

} // namespace
} // namespace tavin::msg::controlmessages::v1
