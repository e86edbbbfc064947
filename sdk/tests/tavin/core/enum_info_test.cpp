/*
 * Checks the tables that tie enum values to storage keys, display names and descriptions, and the
 * stream operators that go through those keys. Tests of lookups read the shared per-enum tables
 * from instance(), which come already filled. The duplicate test calls add() on a table of its
 * own, so the shared ones stay untouched. The two lookup directions fail differently: an unknown
 * key throws an exception that quotes it, while an unlisted value throws std::out_of_range.
 */
#include "tavin/core/enum_info.h"

#include <sstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "tavin/core/system_kind.h"
#include "tavin/core/system_version.h"

namespace tavin {
namespace {

TEST(EnumInfo, SystemVersionKeysAndNames) {
    const auto& info = Enum_info<System_version>::instance();
    struct Row {
        System_version value;
        const char* key;
        const char* display;
    } rows[] = {
        {System_version::Unknown, "Unknown", "Unknown System"},
        {System_version::System_v1_garnet_vole, "System_v1_garnet_vole", "Garnet Vole"},
        {System_version::System_v2_copper_wren, "System_v2_copper_wren", "Copper Wren"},
        {System_version::System_v2_silver_newt, "System_v2_silver_newt", "Silver Newt"},
        {System_version::System_v2_unknown, "System_v2_unknown", "Unknown System V2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(info.to_storage_string(row.value), row.key);
        EXPECT_EQ(info.from_storage_string(row.key), row.value);
        EXPECT_EQ(info.display_name(row.value).text, row.display);
        EXPECT_TRUE(info.display_name(row.value).is_format);
        EXPECT_EQ(info.description(row.value).text, "");
    }
    // Pins the number as well, since renumbering the enumerators would still pass the round trips
    // above.
    EXPECT_EQ(static_cast<int>(info.from_storage_string("System_v2_silver_newt")), 3);
}

TEST(EnumInfo, ListsValuesInAscendingOrder) {
    const auto& values = Enum_info<System_kind>::instance().values();
    // Copied into a vector so that one comparison covers content, count and order; a kind added to
    // the table fails here until it is listed.
    EXPECT_EQ(std::vector<System_kind>(values.begin(), values.end()),
              (std::vector<System_kind>{System_kind::Unknown, System_kind::System_v1, System_kind::System_v2}));
    EXPECT_EQ(Enum_info<System_kind>::instance().display_name(System_kind::System_v2).text, "System V2");
}

TEST(EnumInfo, UnknownKeyOrValueFails) {
    const auto& info = Enum_info<System_kind>::instance();
    try {
        info.from_storage_string("blue");
        FAIL() << "no exception";
    } catch (const Bad_enum_storage_string& e) {
        EXPECT_STREQ(e.what(), "tavin: Unable to convert 'blue' to enum value.");
    }
    EXPECT_THROW(info.from_storage_string("unknown"), Enum_info_exception);
    // The casts make values that have no row, 7 above the range and -1 below it; both must throw
    // rather than yield an empty text.
    EXPECT_THROW(info.to_storage_string(static_cast<System_kind>(7)), std::out_of_range);
    EXPECT_THROW(info.display_name(static_cast<System_kind>(-1)), std::out_of_range);
}

TEST(EnumInfo, BuildingRefusesDuplicates) {
    Enum_info<System_kind> table;
    table.add(System_kind::System_v1, "a", Text::format("A"), Text::format(""));
    EXPECT_THROW(table.add(System_kind::System_v1, "b", Text::format("B"), Text::format("")),
                 First_already_present);
    // Here the value is new but key "a" is taken, so the second half of the pair collides; above
    // it was the first half.
    EXPECT_THROW(table.add(System_kind::System_v2, "a", Text::format("B"), Text::format("")),
                 Second_already_present);
    // A refused add() leaves nothing behind: neither key "b" nor System_v2 adds a row, and the
    // first row keeps its name.
    EXPECT_EQ(table.values().size(), 1u);
    EXPECT_EQ(table.display_name(System_kind::System_v1).text, "A");
}

TEST(EnumInfo, StreamsUseStorageKeys) {
    std::ostringstream out;
    out << System_version::System_v2_copper_wren << ' ' << System_kind::System_v1;
    EXPECT_EQ(out.str(), "System_v2_copper_wren System_v1");

    std::istringstream in("System_v2 System_v3");
    System_kind kind = System_kind::Unknown;
    in >> kind;
    EXPECT_EQ(kind, System_kind::System_v2);
    EXPECT_THROW(in >> kind, Bad_enum_storage_string);
    // The failed read threw before assigning, so kind keeps the value from the first word.
    EXPECT_EQ(kind, System_kind::System_v2);

    std::istringstream empty("   ");
    // With only blanks there is no word to convert: the stream goes into its failed state and
    // nothing is thrown.
    EXPECT_FALSE(empty >> kind);
}

} // namespace
} // namespace tavin
