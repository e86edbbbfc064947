#include "tavin/po/enable_option.h"

#include <sstream>

#include <gtest/gtest.h>

namespace tavin::po {
namespace {

TEST(EnableOption, ReadsOnlyExactStorageKeys) {
    struct {
        const char* in;
        Enable_option expected;
    } accepted[] = {{"on", Enable_option::On}, {"off", Enable_option::Off}, {" off ", Enable_option::Off}};
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.in);
        std::istringstream in(c.in);
        Enable_option value = c.expected == Enable_option::On ? Enable_option::Off : Enable_option::On;
        in >> value;
        EXPECT_EQ(value, c.expected);
    }
    for (const char* word : {"On", "ON", "1", "true"}) {
        SCOPED_TRACE(word);
        std::istringstream in(word);
        Enable_option value = Enable_option::On;
        EXPECT_THROW(in >> value, Bad_enum_storage_string);
    }
}

TEST(EnableOption, ZeroIsOnAndOneIsOff) {
    EXPECT_EQ(static_cast<int>(Enable_option::On), 0);
    std::ostringstream out;
    out << static_cast<Enable_option>(1);
    EXPECT_EQ(out.str(), "off");
    const auto& info = Enum_info<Enable_option>::instance();
    EXPECT_EQ(info.display_name(Enable_option::On).text, "On");
    EXPECT_EQ(info.description(Enable_option::Off).text, "Disable.");
}

} // namespace
} // namespace tavin::po
