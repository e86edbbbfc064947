/*
 * Checks how well a catalogue candidate fits a requested entry, given as a distance where higher
 * is better and -1 rules it out, and which stream names an entry accepts.
 */
#include "tavin/lyr/resource_entry.h"

#include <gtest/gtest.h>

namespace tavin::lyr {
namespace {

using Playback = Resource_entry::Playback;

TEST(ResourceEntry, ScoresCandidatesAgainstTheRequest) {
    const Resource_entry candidate{"out", "g1", std::nullopt, {"1", "2"}};
    struct Case {
        const char* name;
        Resource_entry candidate;
        Resource_entry requested;
        int distance;
    };
    // The rows fit this count: an equal sink and an equal grabber give 1 each, even if both sides
    // are empty, and an equal, non-empty stream set gives 1 more, so the second row is 1 + 1 + 1 =
    // 3. A name empty on one side gives 0, while two different names give -1.
    const Case cases[] = {
        {"sink and one stream", candidate, {"out", "", std::nullopt, {"1"}}, 1},
        {"sink, grabber and all streams", candidate, {"out", "g1", std::nullopt, {"1", "2"}}, 3},
        {"another sink", candidate, {"in", "", std::nullopt, {}}, -1},
        {"another grabber", candidate, {"out", "g2", std::nullopt, {}}, -1},
        {"stream 3", candidate, {"out", "", std::nullopt, {"3"}}, -1},
        {"all empty", {}, {}, 2},
        {"any sink, no streams named", candidate, {"", "g1", std::nullopt, {}}, 1},
        {"unnamed candidate, named request", {}, {"out", "g1", std::nullopt, {}}, 0},
        {"streams against an unstreamed candidate", {"out", "", std::nullopt, {}},
         {"out", "", std::nullopt, {"1"}}, -1},
        {"playback pairs ignored", {"out", "g1", Playback{"x", "y"}, {}}, {"out", "g1", Playback{"a", "b"}, {}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.candidate.match_distance(c.requested), c.distance);
    }
}

TEST(ResourceEntry, AcceptsItsStreamsOrAny) {
    const Resource_entry any;
    EXPECT_TRUE(any.accepts_stream("7"));
    EXPECT_TRUE(any.accepts_stream(""));
    // Once streams are listed, the match is exact: "" passes because it is in the set, and "1 "
    // fails because nothing is trimmed.
    const Resource_entry some{"", "", std::nullopt, {"", "1"}};
    EXPECT_TRUE(some.accepts_stream("1"));
    EXPECT_TRUE(some.accepts_stream(""));
    EXPECT_FALSE(some.accepts_stream("2"));
    EXPECT_FALSE(some.accepts_stream("1 "));
}

} // namespace
} // namespace tavin::lyr
