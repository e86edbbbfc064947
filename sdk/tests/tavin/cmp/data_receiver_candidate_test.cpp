/*
 * Fills a catalogue for each table row, runs find_data_receiver_candidates over it and compares
 * the result, in order, with an expected list. Candidates are first flattened into Seen values,
 * because a candidate points at its catalogue entry and the table is written before that catalogue
 * exists; an index can stand in the table instead. The rows cover which entries and grabbers are
 * turned down and how the Url, the options and the allowed kinds decide the outcome. A last test
 * checks the two catalogue Urls.
 */
#include "tavin/cmp/data_receiver_candidate.h"

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "tavin/cmp/catalog_options.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"

namespace tavin::cmp {
namespace {

using pb::controlmessages::v1::OutputCatalog;
using pb::controlmessages::v1::OutputCatalogEntry;
using Kind = Data_receiver_kind;
using Kinds = std::set<Kind>;
// With these three kinds allowed, a row that expects no candidates shows that the entry itself was
// refused, not its kind.
const Kinds all_kinds{Kind::output_pipe, Kind::network, Kind::recording_location};

// The reference points into the catalogue, so a row can go on to add grabbers and options or clear
// a field again.
OutputCatalogEntry& add_entry(OutputCatalog& catalog, const std::string& url, const std::string& name,
                              OutputCatalogEntry::DirectionEnum direction = OutputCatalogEntry::OUTGOING) {
    auto& entry = *catalog.add_entries();
    entry.set_url(url);
    entry.set_name(name);
    entry.set_direction(direction);
    return entry;
}

// An empty name or type leaves the field unset instead of storing an empty string, which is how a
// row builds an incomplete grabber. Without a distance that field stays unset too, and the rows
// then expect 0.
void add_grabber(OutputCatalogEntry& entry, const std::string& name, const std::string& type,
                 std::vector<std::string> streams = {}, std::optional<std::uint32_t> distance = std::nullopt) {
    auto& grabber = *entry.add_grabbers();
    if (!name.empty()) grabber.set_name(name);
    if (!type.empty()) grabber.set_type(type);
    // Repeats are stored as given: "0", "1", "0" makes three indices here, and the candidate is
    // expected to hold the set of two.
    for (auto& s : streams) grabber.add_streamindices(s);
    if (distance) grabber.set_distancetoentry(*distance);
}

// What a candidate says, with its entry as an index into the catalogue.
struct Seen {
    // Stays -1 when the candidate's pointer matches no entry of the catalogue, so a pointer to a
    // copy fails the comparison.
    int entry;
    std::string url, entry_name, grabber_name, grabber_type;
    std::set<std::string> streams;
    std::uint32_t distance;
    Kind kind;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this operator through the namespace of Seen and uses it to print a failed
// comparison. Streams appear as a count, so two values that differ just in stream names print
// alike.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "{entry " << s.entry << ", " << s.url << ", " << s.entry_name << ", " << s.grabber_name << ", "
               << s.grabber_type << ", " << s.streams.size() << " streams, distance " << s.distance << ", kind "
               << static_cast<int>(s.kind) << "}";
}

std::vector<Seen> seen(const OutputCatalog& catalog, const Kinds& kinds) {
    std::vector<Seen> result;
    for (const auto& c : find_data_receiver_candidates(catalog, kinds)) {
        int index = -1;
        // Compares addresses, not contents, since two entries may hold equal fields.
        for (int i = 0; i < catalog.entries_size(); ++i)
            if (&catalog.entries(i) == c.entry) index = i;
        // The values go in by position, and four neighbouring ones are strings, so a changed
        // member order in Seen would still compile but mix them up.
        result.push_back({index, c.url, c.entry_name, c.grabber_name, c.grabber_type, c.streams, c.distance, c.kind});
    }
    return result;
}

TEST(DataReceiverCandidates, TurnsTheCatalogueIntoCandidates) {
    struct Case {
        const char* name;
        std::function<void(OutputCatalog&)> fill;
        Kinds kinds;
        std::vector<Seen> expected;
    };
    const Case cases[] = {
        {"pipe with two grabbers, one complete",
         [](OutputCatalog& c) {
             // The second grabber has a name but no type and yields nothing, while the complete
             // one beside it still counts.
             auto& e = add_entry(c, "tavin:/pipe", "output");
             add_grabber(e, "g1", "video", {"0", "1", "0"}, 3);
             add_grabber(e, "g2", "");
         },
         all_kinds,
         {{0, "tavin:/pipe", "output", "g1", "video", {"0", "1"}, 3, Kind::output_pipe}}},
        {"location with a filename stem",
         [](OutputCatalog& c) {
             // The Url runs on past "tavin:/location" and still gives a recording location. The
             // stem "cam" takes the place of the grabber name, and the type stays empty.
             auto& e = add_entry(c, "tavin:/location/2024_05_01", "rec");
             add_filename_stem_option(e, "cam");
         },
         all_kinds,
         {{0, "tavin:/location/2024_05_01", "rec", "cam", "", {}, 0, Kind::recording_location}}},
        {"pipe Url with a suffix, no behaviour",
         [](OutputCatalog& c) { add_entry(c, "tavin:/pipe2", "p"); },
         all_kinds,
         {}},
        {"pipe Url with a suffix, publishing",
         [](OutputCatalog& c) {
             // Unlike a location, a pipe must match its Url in full. With a publishing behaviour
             // "tavin:/pipe2" counts as network, even without a grabber.
             auto& e = add_entry(c, "tavin:/pipe2", "p");
             add_writer_network_behavior_option(Writer_network_behavior::Publish_subscribe_slow, e);
         },
         all_kinds,
         {{0, "tavin:/pipe2", "p", "", "", {}, 0, Kind::network}}},
        {"shorter prefix of the location Url",
         [](OutputCatalog& c) {
             // Guards the direction of the prefix test: "tavin:/loc" begins the location Url but
             // does not contain it, so it must not become a recording location.
             auto& e = add_entry(c, "tavin:/loc", "l");
             add_writer_network_behavior_option(Writer_network_behavior::Publish_subscribe_fast, e);
         },
         all_kinds,
         {{0, "tavin:/loc", "l", "", "", {}, 0, Kind::network}}},
        {"network writer that pushes",
         [](OutputCatalog& c) {
             // The grabber is complete, so the Push behaviour alone is what rules this entry out.
             auto& e = add_entry(c, "tcp://host:5556", "n");
             add_writer_network_behavior_option(Writer_network_behavior::Push, e);
             add_grabber(e, "g", "t");
         },
         all_kinds,
         {}},
        {"incoming and bidirectional entries",
         [](OutputCatalog& c) {
             // Both entries would pass as outgoing ones, which leaves the direction as the reason
             // for the empty result.
             add_grabber(add_entry(c, "tavin:/pipe", "in", OutputCatalogEntry::INCOMING), "g", "t");
             add_grabber(add_entry(c, "tavin:/pipe", "both", OutputCatalogEntry::BIDIRECTIONAL), "g", "t");
         },
         all_kinds,
         {}},
        {"entry without a name",
         [](OutputCatalog& c) { add_entry(c, "tavin:/pipe", "x").clear_name(); },
         all_kinds,
         {}},
        {"empty allowed set",
         [](OutputCatalog& c) { add_grabber(add_entry(c, "tavin:/pipe", "output"), "g", "t"); },
         {},
         {}},
        {"kind not allowed",
         [](OutputCatalog& c) { add_grabber(add_entry(c, "tavin:/pipe", "output"), "g", "t"); },
         Kinds{Kind::network, Kind::recording_location},
         {}},
        {"catalogue and grabber order",
         [](OutputCatalog& c) {
             // "a2" is added before "a1" so that sorting by name would show up as a failure.
             auto& a = add_entry(c, "tavin:/pipe", "a");
             add_grabber(a, "a2", "t");
             add_grabber(a, "a1", "t");
             auto& b = add_entry(c, "tcp://h:1", "b");
             add_writer_network_behavior_option(Writer_network_behavior::Publish_subscribe_fast, b);
             add_grabber(b, "b1", "t", {"x"});
         },
         all_kinds,
         {{0, "tavin:/pipe", "a", "a2", "t", {}, 0, Kind::output_pipe},
          {0, "tavin:/pipe", "a", "a1", "t", {}, 0, Kind::output_pipe},
          {1, "tcp://h:1", "b", "b1", "t", {"x"}, 0, Kind::network}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputCatalog catalog;
        c.fill(catalog);
        EXPECT_EQ(seen(catalog, c.kinds), c.expected);
    }
}

TEST(DataReceiverCandidates, BuildsTheCatalogueUrls) {
    EXPECT_EQ(catalog_pipe_url(), "tavin:/pipe");
    EXPECT_EQ(catalog_location_url(), "tavin:/location");
    // Equal addresses show that repeated calls return a reference to one string, not a new one.
    EXPECT_EQ(&catalog_pipe_url(), &catalog_pipe_url());
}

} // namespace
} // namespace tavin::cmp
