/*
 * Checks how options, kept as ordered key and value pairs on a catalog entry, are looked up.
 * Tables of literal pairs pin down the lookup rules, and a last test feeds what the adding
 * functions write to the same lookups.
 */
#include "tavin/cmp/catalog_options.h"

#include <gtest/gtest.h>

#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"

namespace tavin::cmp {
namespace {

using pb::controlmessages::v1::OutputCatalogEntry;
using Options = std::vector<std::pair<std::string, std::string>>;

// Adds the options in the given order and keeps duplicate keys, which the cases with a repeated
// key depend on.
OutputCatalogEntry entry_with(const Options& options) {
    OutputCatalogEntry entry;
    for (const auto& [key, value] : options) {
        auto& option = *entry.add_options();
        option.set_key(key);
        option.set_value(value);
    }
    return entry;
}

TEST(CatalogOptions, FindsTheFirstFilenameStem) {
    struct Case {
        const char* name;
        Options options;
        std::optional<std::string> stem;
    };
    // The first entry with the exact key decides, even when its value is empty: "" followed by "b"
    // gives no stem rather than "b".
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"one", {{"network_behavior", "Push"}, {"filename_stem", "cam"}}, "cam"},
        {"first decides", {{"filename_stem", "a"}, {"filename_stem", "b"}}, "a"},
        {"first is empty", {{"filename_stem", ""}, {"filename_stem", "b"}}, std::nullopt},
        {"key differs in case", {{"Filename_stem", "a"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_filename_stem_option(entry_with(c.options)), c.stem);
    }
}

TEST(CatalogOptions, TellsPublishingWritersAndPullingReaders) {
    struct Case {
        Options options;
        bool publishes, pulls;
    };
    // Here a later match counts too: "Push" followed by "Publish_subscribe_fast" still publishes.
    // Case matters, so "pull" pulls and "Pull" does not, and the same words under "filename_stem"
    // have no effect.
    const Case cases[] = {
        {{}, false, false},
        {{{"network_behavior", "Publish_subscribe_fast"}}, true, false},
        {{{"network_behavior", "Publish_subscribe_slow"}}, true, false},
        {{{"network_behavior", "Push"}, {"network_behavior", "Publish_subscribe_fast"}}, true, false},
        {{{"network_behavior", "Push"}}, false, false},
        {{{"network_behavior", "pull"}}, false, true},
        {{{"network_behavior", "Pull"}}, false, false},
        {{{"filename_stem", "Publish_subscribe_fast"}, {"filename_stem", "pull"}}, false, false},
    };
    for (const Case& c : cases) {
        // The cases have no names, so a failure is labelled with the value of the last option;
        // back() on an empty list would be undefined, hence the separate "none".
        SCOPED_TRACE(c.options.empty() ? "none" : c.options.back().second);
        const auto entry = entry_with(c.options);
        EXPECT_EQ(has_writer_publish_subscribe_behavior_option(entry), c.publishes);
        EXPECT_EQ(has_reader_pull_behavior_option(entry), c.pulls);
    }
}

// The writing side and the reading side agree.
TEST(CatalogOptions, ReadsWhatTheWritersAdd) {
    OutputCatalogEntry entry;
    add_filename_stem_option(entry, "stem");
    add_reader_network_behavior_option(Reader_network_behavior::Pull, entry);
    // Both behaviors go on one entry: neither may hide the other, although the cases above look
    // both up under "network_behavior".
    add_writer_network_behavior_option(Writer_network_behavior::Publish_subscribe_slow, entry);
    EXPECT_EQ(find_filename_stem_option(entry), "stem");
    EXPECT_TRUE(has_reader_pull_behavior_option(entry));
    EXPECT_TRUE(has_writer_publish_subscribe_behavior_option(entry));
}

} // namespace
} // namespace tavin::cmp
