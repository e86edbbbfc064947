#include "tavin/po/settings_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "tavin/po/option.h"
#include "tavin/po/options.h"

namespace tavin::po {
namespace {

namespace bpo = boost::program_options;

TEST(SettingsTemplate, ValueTextIsTheDefaultOrArgOrTrue) {
    bpo::options_description group("Test");
    group.add_options()("plain", bpo::value<std::string>(), "No default.")(
        "level", bpo::value<int>()->default_value(3), "A number.")(
        "closing", bpo::value<std::string>()->default_value("a)b"), "Holds a parenthesis.")(
        "wrapped", bpo::value<std::string>()->default_value("(x)"), "Wrapped in parentheses.")(
        "empty", bpo::value<std::string>()->default_value(""), "Empty default.")(
        "help", "A bare switch.")("flag", bpo::bool_switch(), "A bool switch.");
    add_option(group, Option<bool>{"optional-text", false, Text("Switch with an optional text.")});
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"plain", "arg"},  {"level", "3"},      {"closing", "a)b"}, {"wrapped", "(x)"},
        {"empty", "arg"},  {"help", "true"},    {"flag", "true"},   {"optional-text", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settings_value_text(group.find(c.name, false)), c.text);
    }
}

TEST(SettingsTemplate, OneCommentedBlockPerOptionInOrder) {
    bpo::options_description first("First");
    first.add_options()("b-name", bpo::value<std::string>()->default_value("x y"), "Two\nlines.");
    bpo::options_description second("Second");
    second.add_options()("a-switch", "Switch.");
    bpo::options_description registry;
    registry.add(first).add(second);
    EXPECT_EQ(settings_template(registry),
              "#b-name=x y\n#  Two\n#  lines.\n\n"
              "#a-switch=true\n#  Switch.\n\n");
    EXPECT_EQ(settings_template(bpo::options_description()), "");
}

// The program's own options read as they did when every parenthesis was
// removed: none of their defaults holds one.
TEST(SettingsTemplate, ProgramOptionsKeepTheirFormerText) {
    static const std::regex former(R"((arg\s*\(\=)|\))");
    ASSERT_FALSE(options().options().empty());
    for (const auto& option : options().options()) {
        SCOPED_TRACE(option->long_name());
        if (option->semantic()->min_tokens() == 0) {
            EXPECT_EQ(settings_value_text(*option), "true");
            continue;
        }
        const std::string parameter = option->format_parameter();
        ASSERT_LE(std::count(parameter.begin(), parameter.end(), ')'), 1);
        EXPECT_EQ(settings_value_text(*option), std::regex_replace(parameter, former, ""));
    }
}

} // namespace
} // namespace tavin::po
