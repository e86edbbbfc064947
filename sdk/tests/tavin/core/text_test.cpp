/*
 * Pins down how format() fills %s templates: the length limit, literal insertion of arguments, and
 * the debug check of template against arguments. A Text made by Text::format() serves as template,
 * while the result is plain text with is_format false.
 */
#include "tavin/core/text.h"

#include <gtest/gtest.h>

#include "tavin/core/exception.h"

namespace tavin {
namespace {

TEST(Format, CutsAt999Characters) {
    const std::string fits(999, 'x');
    EXPECT_EQ(format(Text::format("%s"), fits).text, fits);

    // One character over the limit: 1000 go in, 999 come out, and the search for '\0' shows that
    // no terminator is counted as text.
    const Text cut = format(Text::format("%s"), std::string(1000, 's'));
    EXPECT_EQ(cut.text, std::string(999, 's'));
    EXPECT_EQ(cut.text.find('\0'), std::string::npos);
}

TEST(Format, FillsTemplatesLiterally) {
    struct Case {
        Text pattern;
        std::string a1, a2;
        std::string expected;
    } cases[] = {
        {Text::format("%s: %s"), "tavin", "", "tavin: "},
        {Text::format("no conversions"), "ignored", "ignored", "no conversions"},
        {Text::format("%s and %s"), "%s", "%d", "%s and %d"},
        {Text::format("100%% %s"), "sure", "", "100% sure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.text);
        // Inserted arguments are not scanned again, so "%s" and "%d" come out as they went in. A
        // template without conversions drops both arguments.
        const Text result = format(c.pattern, c.a1, c.a2);
        EXPECT_EQ(result.text, c.expected);
        EXPECT_FALSE(result.is_format);
    }
}

TEST(Format, EqualityIgnoresTheTemplateFlag) {
    EXPECT_TRUE(Text("a", true).equals(Text("a", false)));
    EXPECT_FALSE(Text("a").equals(Text("b")));
    EXPECT_THROW(Text(static_cast<const char*>(nullptr)), Invalid_pointer);
}

TEST(Format, PrefixMessage) {
    EXPECT_EQ(prefix_message(Text("Gate 'g1'"), Text("Unable to start.")).text, "Gate 'g1': Unable to start.");
}

TEST(FormatDeathTest, MismatchedTemplateIsCaughtInDebugBuilds) {
#ifdef NDEBUG
    GTEST_SKIP() << "the template check is a debug assertion";
#else
    // The threadsafe style runs the test binary anew for the dying child instead of going on from
    // a bare fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // More conversions than arguments, and conversions other than %s, would
    // read past the arguments.
    EXPECT_DEATH(format(Text::format("%s %s %s"), "a", "b"), "");
    EXPECT_DEATH(format(Text::format("%d"), "1"), "");
    // Surplus arguments are allowed: "extra" is ignored and the check does not fire.
    EXPECT_EQ(format(Text::format("%s"), "a", "extra").text, "a");
#endif
}

} // namespace
} // namespace tavin
