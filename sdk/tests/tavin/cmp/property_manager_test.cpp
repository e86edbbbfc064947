/*
 * Tests the store that maps ids to shared properties. It must keep the order in which ids were
 * added, refuse duplicates and null pointers without changing what it holds, and stay readable
 * while another thread writes. Properties come from one small helper and differ only in their
 * text, so that text tells which one is stored.
 */
#include "tavin/cmp/pimpl/property_manager.h"

#include <thread>

#include <gtest/gtest.h>

#include "tavin/cntr/exception.h"

namespace tavin::cmp {
namespace {

Property_ptr make_text(const std::string& value) {
    return std::make_shared<Property>(Text("Name"), Text(""), Property_value(value), Property_range(), Property_id_set{});
}

TEST(PropertyManager, KeepsInsertionOrderAcrossReplace) {
    pimpl::Property_manager manager;
    // The ids are added out of alphabetical order, so a store that sorted its keys would fail the
    // order check below.
    for (const char* id : {"b", "a", "c"}) manager.add(id, make_text(id));
    const auto old_a = manager.get_property("a");
    manager.replace("a", make_text("new a"));
    EXPECT_EQ(manager.get_property_ids(), (std::vector<std::string>{"b", "a", "c"}));
    // A holder of the replaced property still reads it.
    EXPECT_EQ(old_a->get_string_value(), "a");
    EXPECT_EQ(manager.get_property("a")->get_string_value(), "new a");
}

TEST(PropertyManager, DuplicatesMissingIdsAndNullProperties) {
    pimpl::Property_manager manager;
    EXPECT_EQ(manager.find_property("x"), nullptr);
    EXPECT_THROW(manager.get_property("x"), std::out_of_range);
    EXPECT_THROW(manager.replace("x", make_text("x")), std::out_of_range);

    manager.add("a", make_text("first"));
    // A refused add must leave no trace: the id list still has one entry and the first property
    // stays in place.
    EXPECT_THROW(manager.add("a", make_text("second")), cntr::Map_insertion_failure);
    EXPECT_EQ(manager.get_property_ids(), std::vector<std::string>{"a"});
    EXPECT_EQ(manager.get_property("a")->get_string_value(), "first");

    // After both refusals "n" is still unknown, so a null pointer never takes up an id.
    EXPECT_THROW(manager.add("n", nullptr), Invalid_pointer);
    EXPECT_THROW(manager.replace("a", nullptr), Invalid_pointer);
    EXPECT_EQ(manager.find_property("n"), nullptr);

    const pimpl::Property_manager& read_only = manager;
    EXPECT_EQ(read_only.find_property("a")->get_string_value(), "first");
    EXPECT_EQ(read_only.get_property("a"), manager.get_property("a"));
}

TEST(PropertyManager, ReadsWhileAnotherThreadAddsAndReplaces) {
    pimpl::Property_manager manager;
    // Added before the writer starts, so the reader never sees an empty id list and front() and
    // back() are valid from the first round.
    manager.add("first", make_text("0"));
    constexpr int count = 300;
    std::thread writer([&] {
        for (int i = 0; i < count; ++i) {
            manager.add("p" + std::to_string(i), make_text(std::to_string(i)));
            // Replacing keeps the position, which is why the reader can expect "first" at the
            // front in every round.
            manager.replace("first", make_text(std::to_string(i)));
        }
    });
    for (int i = 0; i < count; ++i) {
        const auto ids = manager.get_property_ids();
        ASSERT_EQ(ids.front(), "first");
        // The ids are a snapshot that may be out of date by now. The lookup must still succeed,
        // because the writer adds and replaces but never removes.
        const auto property = manager.find_property(ids.back());
        ASSERT_NE(property, nullptr);
        (void)property->get_string_value();
    }
    writer.join();
    EXPECT_EQ(manager.get_property_ids().size(), count + 1u);
}

} // namespace
} // namespace tavin::cmp
