/*
 * Checks how a catalogue is searched in two directions: for the best source of a requested
 * resource, and for an incoming entry that a sink can write into. Two of the three tests are
 * tables whose cases fill a fresh catalogue through a function, build a finder over it and compare
 * the outcome. Ranked candidates are compared as text, sink entries by url, and captured log
 * records show what the finder reported on the way. Results are pointers into the catalogue, so it
 * has to outlive their use.
 */
#include "tavin/lyr/prs/catalog_entry_finder.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_entries.h"
#include "support/log_capture.h"

namespace tavin::lyr::prs {
namespace {

using test::Catalog;
using test::Catalog_entry;
using test::Log_capture;
using Kind = cmp::Data_receiver_kind;
using Severity = log::Severity;

// Turns the ranking into its describe texts in order, so one comparison covers match, pipe flag,
// distance, name and position at once.
std::vector<std::string> described(const Ranked_candidates& ranked) {
    std::vector<std::string> texts;
    for (const auto& candidate : ranked) texts.push_back(candidate.describe());
    return texts;
}

TEST(CatalogEntryFinder, RanksCandidatesAgainstTheRequest) {
    const std::set<Kind> any{Kind::output_pipe, Kind::network};
    const struct {
        const char* what;
        std::function<void(Catalog&)> fill;
        // Sink name, grabber name and streams; a part left empty rejects no entry.
        Resource_selection requested;
        std::set<Kind> kinds;
        std::vector<std::string> ranked;
    } cases[] = {
        {"the nearer grabber first, both of one entry",
         [](Catalog& c) { test::add_publisher(c, "tcp://h:1", "output", {{"A", {}, 2}, {"B", {}, 1}}); },
         {"output", "", {}},
         any,
         {"[match: 1, pipe: no, distance: 1, name: 'output']", "[match: 1, pipe: no, distance: 2, name: 'output']"}},
        {"a requested grabber rejects the other and scores with the sink",
         [](Catalog& c) {
             // B is nearer but not the requested grabber, and the second entry has A under another
             // sink name, so one candidate is left: 1 for the sink plus 1 for the grabber gives
             // match 2.
             test::add_publisher(c, "tcp://h:1", "output", {{"A", {}, 4}, {"B", {}, 1}});
             test::add_publisher(c, "tcp://h:2", "other", {{"A", {}, 3}});
         },
         {"output", "A", {}},
         any,
         {"[match: 2, pipe: no, distance: 4, name: 'output']"}},
        {"an empty requested sink scores 1 for the grabber, 2 with an empty Name",
         [](Catalog& c) {
             // Match outranks distance: the unnamed entry scores 1 + 1 = 2 and comes first at
             // distance 2, ahead of the nearer one with match 1.
             test::add_publisher(c, "tcp://h:1", "output", {{"A", {}, 1}});
             test::add_publisher(c, "tcp://h:2", "", {{"A", {}, 2}});
         },
         {"", "A", {}},
         any,
         {"[match: 2, pipe: no, distance: 2, name: '']", "[match: 1, pipe: no, distance: 1, name: 'output']"}},
        {"streams {0}: exact set scores, a superset matches, {1} is rejected",
         [](Catalog& c) {
             // Streams 0 and 1 contain the requested 0 but are not equal to it, so this entry
             // stays with match 0; the exact set gets 1 and leads, despite distance 2 against 1.
             // The third entry lacks stream 0 and drops out.
             test::add_publisher(c, "tcp://h:1", "both", {{"g", {"0", "1"}, 1}});
             test::add_publisher(c, "tcp://h:2", "zero", {{"g", {"0"}, 2}});
             test::add_publisher(c, "tcp://h:3", "one", {{"g", {"1"}, 0}});
         },
         {"", "", {"0"}},
         any,
         {"[match: 1, pipe: no, distance: 2, name: 'zero']", "[match: 0, pipe: no, distance: 1, name: 'both']"}},
        {"a pipe before a nearer network entry of equal match",
         [](Catalog& c) {
             // Both score 1 for the sink name; the pipe flag is compared before the distance, so
             // the pipe leads with 9 against 1.
             test::add_publisher(c, "tcp://h:1", "output", {{"A", {}, 1}});
             test::add_output_pipe(c, "output", {{"A", {}, 9}});
         },
         {"output", "", {}},
         any,
         {"[match: 1, pipe: yes, distance: 9, name: 'output']", "[match: 1, pipe: no, distance: 1, name: 'output']"}},
        {"equal keys collapse into one",
         [](Catalog& c) { test::add_publisher(c, "tcp://h:1", "output", {{"A", {}, 3}, {"B", {}, 3}}); },
         {"output", "", {}},
         any,
         {"[match: 1, pipe: no, distance: 3, name: 'output']"}},
        {"kinds not asked for, incoming entries and silent writers count for nothing",
         [](Catalog& c) {
             // All four carry the requested name, so other reasons exclude them: the pipe and the
             // location are not of the kind asked for, the second entry has no publishing option,
             // and the reader is incoming.
             test::add_output_pipe(c, "output");
             test::add_entry(c, "tcp://h:1", "output", Catalog_entry::OUTGOING);  // no publishing behaviour
             test::add_pull_reader(c, "tcp://h:2", "output");
             test::add_location(c, "output", "rec");
         },
         {"output", "", {}},
         {Kind::network},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Catalog catalog;
        c.fill(catalog);
        const Catalog_entry_finder finder("T", true, catalog);
        EXPECT_EQ(described(finder.rank_candidates(c.requested, c.kinds)), c.ranked);
    }
}

TEST(CatalogEntryFinder, ChoosesTheFirstRankedEntryAndLogsTheList) {
    Catalog catalog;
    test::add_publisher(catalog, "tcp://h:1", "output", {{"A", {}, 2}});
    // Kept by reference because the test compares addresses: the finder must return this very
    // entry of the catalogue, not a copy.
    const auto& pipe = test::add_output_pipe(catalog, "output", {{"B", {}, 5}});
    const Catalog_entry_finder finder("T", true, catalog);

    const Log_capture log;
    EXPECT_EQ(finder.find_best_candidate("System Status", {"output", "", {}}, {Kind::output_pipe, Kind::network}),
              &pipe);
    // No entry has this name, so the result is null and, as the single record expected below
    // shows, an empty list is not logged.
    EXPECT_EQ(finder.find_best_candidate("System Status", {"missing", "", {}}, {Kind::output_pipe, Kind::network}),
              nullptr);
    // Both have match 1, so the pipe at distance 5 stands before the network entry at 2; the first
    // item of the logged list is the entry returned.
    EXPECT_EQ(log.records(), (std::vector<Log_capture::Record>{
                                 {Severity::Debug, "T: Candidates for 'System Status': [match: 1, pipe: yes, "
                                                   "distance: 5, name: 'output'], [match: 1, pipe: no, distance: 2, "
                                                   "name: 'output']."}}));
}

TEST(CatalogEntryFinder, FindsTheIncomingEntryASinkCanWriteInto) {
    const struct {
        const char* what;
        std::function<void(Catalog&)> fill;
        // Passed as the finder's second argument; with false, pipes of the local engine are no
        // possible result.
        bool engine;
        std::string url;  // of the entry found; empty for none
        std::vector<Log_capture::Record> records;
    } cases[] = {
        {"the pipe wins with the engine, in any catalogue order",
         [](Catalog& c) {
             // The reader comes first in the catalogue and is logged as found, yet the search goes
             // on and the later pipe replaces it, hence two records and the pipe's url.
             test::add_pull_reader(c, "tcp://h:1", "in");
             test::add_input_pipe(c, "in");
         },
         true,
         "tavin:/pipe",
         {{Severity::Debug, "T: Entry 'in' with url 'tcp://h:1' has been found."},
          {Severity::Debug, "T: Entry 'in' with url 'tavin:/pipe' has been found."}}},
        {"without the engine the pipe is passed over silently",
         [](Catalog& c) {
             // The skipped pipe leaves no record, so the reader is the single entry reported.
             test::add_input_pipe(c, "in");
             test::add_pull_reader(c, "tcp://h:1", "in");
         },
         false,
         "tcp://h:1",
         {{Severity::Debug, "T: Entry 'in' with url 'tcp://h:1' has been found."}}},
        {"a reader without the pull behaviour is passed over with a Warning",
         [](Catalog& c) {
             // Name and direction fit, so the entry is examined, and the Warning tells why it is
             // refused.
             auto& entry = test::add_entry(c, "tcp://h:1", "in", Catalog_entry::INCOMING);
             cmp::add_reader_network_behavior_option(cmp::Reader_network_behavior::Subscribe, entry);
         },
         true,
         "",
         {{Severity::Warning, "T: Entry 'in' has no pull behavior."}}},
        {"other names and outgoing entries are not looked at",
         [](Catalog& c) {
             // One entry fails on the name, the other on the direction, and neither failure
             // produces a record.
             test::add_pull_reader(c, "tcp://h:1", "other");
             test::add_output_pipe(c, "in");
         },
         true,
         "",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Catalog catalog;
        c.fill(catalog);
        const Catalog_entry_finder finder("T", c.engine, catalog);
        // Opened per case and after the finder is built, so the exact comparison below is about
        // this one search.
        const Log_capture log;
        const auto* entry = finder.find_sink_entry("in");
        // A null result maps to the empty url, so cases that find nothing do not dereference it.
        EXPECT_EQ(entry ? entry->url() : "", c.url);
        EXPECT_EQ(log.records(), c.records);
    }
}

} // namespace
} // namespace tavin::lyr::prs
