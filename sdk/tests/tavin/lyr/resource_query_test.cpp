/*
 * Checks the parsing of a source's query text into a name, a requested entry and a decoder, and
 * the errors for texts that are not valid. The request is fixed by the text and an optional
 * default playback; the id and the selected entry start empty and are filled in later by the
 * owner. A requested entry can then be reduced to its live or its playback side.
 */
#include "tavin/lyr/resource_query.h"

#include <gtest/gtest.h>

#include "tavin/core/exception.h"

namespace tavin::lyr {
namespace {

using Streams = std::set<std::string>;
using Playback = Resource_entry::Playback;

TEST(ResourceQuery, ParsesWhatTheSourceAsksFor) {
    struct Case {
        std::string text;
        std::string name;  // name()
        Resource_entry requested;
        std::string decoder;
    };
    // A missing or empty name falls back to the whole text. The value of `playback` is dropped:
    // its presence alone builds the pair from sink and grabber, so "ignored" turns into {"s",
    // "g"}. Streams are split at commas without trimming, so "1, 2,1" gives "1" and " 2", and
    // "1,,2" keeps an empty name, yet "streams=" gives no stream at all.
    const Case cases[] = {
        {"?sink=output&name=System Status", "System Status", {"output", "", std::nullopt, {}}, ""},
        {"?sink=head feedback", "?sink=head feedback", {"head feedback", "", std::nullopt, {}}, ""},
        {"?sink=VCAM A&name=VCAM A control", "VCAM A control", {"VCAM A", "", std::nullopt, {}}, ""},
        {"?grabber=g1&playback=", "?grabber=g1&playback=", {"", "g1", Playback{"", "g1"}, {}}, ""},
        {"?sink=s&grabber=g&playback=ignored", "?sink=s&grabber=g&playback=ignored", {"s", "g", Playback{"s", "g"}, {}},
         ""},
        {"?streams=1,,2", "?streams=1,,2", {"", "", std::nullopt, Streams{"", "1", "2"}}, ""},
        {"?streams=", "?streams=", {}, ""},
        {"?streams=1, 2,1", "?streams=1, 2,1", {"", "", std::nullopt, Streams{"1", " 2"}}, ""},
        {"tavin:/pipe?name=a%26b%3Dc&sink=o%25&decoder=hw", "a&b=c", {"o%", "", std::nullopt, {}}, "hw"},
        {"tavin:/source?name=", "tavin:/source?name=", {}, ""},
        {"", "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Resource_query query(c.text);
        EXPECT_EQ(query.text(), c.text);
        EXPECT_EQ(query.name(), c.name);
        EXPECT_EQ(query.requested_entry(), c.requested);
        EXPECT_EQ(query.decoder(), c.decoder);
        EXPECT_EQ(query.id(), "");
        EXPECT_EQ(query.selected_entry(), Resource_entry());
    }
}

TEST(ResourceQuery, RejectsTextsThatAreNoResourceUri) {
    struct Case {
        std::string text, what;
    };
    // Keys are case-sensitive, and `playback` needs its "=" even without a value. An escape for a
    // plain letter, as in %41, is refused, while %26, %3D and %25 are accepted in the parsing
    // test.
    const Case cases[] = {
        {"tavin:/location?sink=x", "tavin::util: Invalid uri-path '/location'."},
        {"?Sink=x", "tavin::util: Invalid uri-key 'Sink'."},
        {"http:/pipe?sink=x", "tavin::util: Invalid uri-scheme 'http'."},
        {"?grabber=g1&playback", "tavin::util: Invalid uri-query 'grabber=g1&playback'."},
        {"?name=%41", "tavin::util: Invalid uri-query 'name=%41'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Resource_query query(c.text);
            // Reached only if the constructor did not throw; without it an accepted text would
            // pass the test unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const util::Validation_exception& e) {
            EXPECT_EQ(std::string(e.what()), c.what);
        }
    }
}

TEST(ResourceQuery, DefaultPlaybackWinsOverTheKey) {
    // The key alone would give {"s", "g"}; the default replaces that pair completely, and it also
    // applies when the text has no such key.
    const Resource_query with_key("?sink=s&grabber=g&playback=", Playback{"rec", "rg"});
    EXPECT_EQ(with_key.requested_entry().playback, (Playback{"rec", "rg"}));
    const Resource_query without_key("?sink=s", Playback{"rec", ""});
    EXPECT_EQ(without_key.requested_entry().playback, (Playback{"rec", ""}));
}

TEST(ResourceQuery, SelectsTheSideOfThePlaybackStatus) {
    struct Case {
        std::string text;
        std::optional<Resource_selection> live, playback, other;
    };
    const Case cases[] = {
        {"?grabber=g1&playback=", Resource_selection{"", "g1", {}}, Resource_selection{"", "g1", {}}, std::nullopt},
        {"?sink=s", Resource_selection{"s", "", {}}, std::nullopt, std::nullopt},
        {"?sink=s&streams=0,1&playback=", Resource_selection{"s", "", {"0", "1"}},
         Resource_selection{"s", "", {"0", "1"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Resource_query query(c.text);
        const Resource_entry& entry = query.requested_entry();
        EXPECT_EQ(entry.select(Playback_status::live), c.live);
        EXPECT_EQ(entry.select(Playback_status::playback), c.playback);
        // A value that is neither live nor playback selects nothing, even for an entry that has
        // both sides.
        EXPECT_EQ(entry.select(static_cast<Playback_status>(2)), c.other);
    }
}

TEST(ResourceQuery, OwnerNamesItAndStoresTheSelection) {
    Resource_query query("?sink=output&name=System Status");
    query.set_id("transducer_3");
    const Resource_entry chosen{"output", "status", Playback{"rec", "status"}, {"0"}};
    query.set_selected_entry(chosen);
    // Taken before the second selection, so it shows that a copy carries the id and the chosen
    // entry along.
    const Resource_query copy = query;
    EXPECT_EQ(copy.id(), "transducer_3");
    EXPECT_EQ(copy.selected_entry(), chosen);
    EXPECT_EQ(copy.requested_entry().sink, "output");
    // Replaces the selection as a whole: the earlier playback pair is gone, not merged into the
    // new entry.
    query.set_selected_entry(Resource_entry{"other", "", std::nullopt, {}});
    EXPECT_EQ(query.selected_entry().playback, std::nullopt);
}

} // namespace
} // namespace tavin::lyr
