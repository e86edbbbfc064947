/*
 * Runs a transducer against fake receivers, fake transformers and a loopback engine to check how
 * it turns source queries into presentations and incoming entries into sinks. The fixture hands it
 * a catalogue with a pipe, a publisher and a location. The tests then pass in query strings and
 * read back ids, selected entries, log records and the receivers made. Receivers are recorded in
 * order of creation, so an index into made() stands for a source when each source needs one
 * receiver. Swapping the catalogue or the engine on the same transducer changes what later calls
 * can find.
 */
#include "tavin/lyr/prs/transducer.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_entries.h"
#include "loopback_engine.h"
#include "presentation_fakes.h"
#include "support/eventually.h"
#include "support/free_port.h"
#include "support/log_capture.h"
#include "support/pool_keeper.h"
#include "tavin/lyr/prs/input_pipe_sink.h"
#include "tavin/lyr/prs/network_reader_sink.h"

namespace tavin::lyr::prs {
namespace {

using test::data_from;
using test::Log_capture;
using test::Query_source;
using Severity = log::Severity;

class TransducerTest : public testing::Test {
protected:
    // The transducer gets its own copy of the catalogue, so a later change to the `catalog` member
    // does not reach it until set_output_catalog is called again.
    TransducerTest() {
        test::add_output_pipe(catalog, "output", {{"cam", {"0"}, 1}});
        test::add_publisher(catalog, "tcp://remote:5000", "status");
        test::add_location(catalog, "output", "stem");
        transducer->set_output_catalog(std::make_shared<const test::Catalog>(catalog));
        transducer->set_scheduler_engine_access(engine);
    }
    // The order matters: the transducer and the recorded receivers go first, so nothing they own
    // is still around when the bus is released and waited for. This is also why `bus` and
    // `transducer` are not const like the other shared members.
    ~TransducerTest() override {
        transducer.reset();
        receivers.release();
        EXPECT_TRUE(test::release_and_wait(bus));
    }

    std::shared_ptr<Query_source> source(const std::string& query) { return std::make_shared<Query_source>(query); }
    // Keeps the order of creation and any repeats, so a source that the same pipe serves live and
    // for playback yields "output" twice.
    std::vector<std::string> entries_asked() {
        std::vector<std::string> names;
        for (const auto& made : receivers.made()) names.push_back(made->sink_name());
        return names;
    }

    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    std::shared_ptr<Message_bus> bus = std::make_shared<Message_bus>();
    const std::shared_ptr<test::Loopback_engine> engine = std::make_shared<test::Loopback_engine>();
    const std::shared_ptr<test::Fake_transformer_factory> transformers = std::make_shared<test::Fake_transformer_factory>();
    test::Fake_receiver_factory receivers;
    test::Catalog catalog;
    // Must stay below `transformers`, `bus` and `receivers`: members are initialised in order of
    // declaration, and this initialiser uses all three.
    std::shared_ptr<Transducer> transducer =
        std::make_shared<Transducer>("T", transformers, bus, Settings(), receivers.factory());
};

TEST_F(TransducerTest, NumbersSourcesAndSkipsFailedCreations) {
    const auto first = source("?sink=output&name=one");
    const auto failed = source("?sink=missing&name=two");
    const auto second = source("?sink=status&name=three");
    EXPECT_TRUE(transducer->create_presentation(first));
    EXPECT_FALSE(transducer->create_presentation(failed));
    EXPECT_TRUE(transducer->create_presentation(second));
    EXPECT_EQ(first->query().id(), "T_0");
    // A failed creation leaves the id empty and uses up no number, so the next success becomes T_1
    // and not T_2.
    EXPECT_EQ(failed->query().id(), "");
    EXPECT_EQ(second->query().id(), "T_1");
    EXPECT_EQ(transducer->presentation_count(), 2u);
}

TEST_F(TransducerTest, RefusesWhatCannotBePresented) {
    auto named = source("?sink=output&name=cam");
    // An id set beforehand marks the source as already presented; the refusal message quotes it.
    named->query().set_id("T_9");
    const struct {
        const char* what;
        std::shared_ptr<Query_source> source;
        bool catalog;
        Log_capture::Record record;
    } cases[] = {
        {"no source", nullptr, true,
         {Severity::Error, "T: Presentation cannot be created because source is not valid."}},
        {"an id already", named, true,
         {Severity::Error, "T: Presentation cannot be created because source id 'T_9' is already set."}},
        {"no catalogue", source("?sink=output&name=cam"), false,
         {Severity::Error, "T: Presentation for source 'cam' cannot be created because output catalog is not "
                           "available."}},
        {"no entry", source("?sink=missing&name=cam"), true,
         {Severity::Warning, "T: Presentation for source 'cam' cannot be created because appropriate grabber/entry "
                             "for live mode is not available."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, because the case without a catalogue would otherwise make the
        // one after it fail for the wrong reason.
        transducer->set_output_catalog(c.catalog ? std::make_shared<const test::Catalog>(catalog) : nullptr);
        // Starts after the catalogue is set, so the record written when a catalogue is reset is
        // not captured.
        const Log_capture log;
        EXPECT_FALSE(transducer->create_presentation(c.source));
        EXPECT_TRUE(logged(log, c.record.severity, c.record.text));
    }
    // Holds over all the cases together: each refusal comes before a receiver is requested.
    EXPECT_TRUE(receivers.made().empty());
}

TEST_F(TransducerTest, SelectsTheBestEntryForEachSide) {
    const struct {
        const char* what;
        std::string query;
        bool engine;
        bool created;
        // Sink names of the receivers made, the live side before the playback side. When playback
        // finds nothing, the live receiver has been made already, so "status" is listed although
        // the creation fails.
        std::vector<std::string> asked;
        // Compared only for cases that succeed; in a failing row the value has no effect.
        Resource_entry selected;
        // Null means that warnings are not checked, not that there must be none.
        const char* warning;
    } cases[] = {
        // An entry without grabbers matches an empty grabber: it ranks first.
        {"a name only takes the best-ranked entry and no grabber", "?name=System Status", true, true, {"status"},
         {"status", "", std::nullopt, {}}, nullptr},
        {"a requested grabber stays selected", "?grabber=cam&streams=0", true, true, {"output"},
         {"output", "cam", std::nullopt, {}}, nullptr},
        {"no playback key: no location search", "?sink=status", true, true, {"status"},
         {"status", "", std::nullopt, {}}, nullptr},
        {"playback with the engine", "?sink=output&playback=", true, true, {"output", "output"},
         {"output", "", Resource_entry::Playback{"output", ""}, {}}, nullptr},
        {"playback without the engine finds nothing", "?sink=status&name=s&playback=", false, true, {"status"},
         {"status", "", std::nullopt, {}}, "T: For source 's' grabber/entry for playback mode is not available."},
        {"a pipe needs the engine", "?sink=output&name=o", false, false, {}, {},
         "T: Presentation for source 'o' cannot be created because appropriate grabber/entry for live mode is not "
         "available."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One transducer serves all the cases, so the record is emptied here; otherwise `asked`
        // would also have to list the receivers of earlier cases.
        receivers.release();
        // An empty weak pointer stands for an absent engine. Pipe entries are then passed over
        // even though the catalogue still has them, while the publisher stays usable.
        transducer->set_scheduler_engine_access(c.engine ? std::weak_ptr<Scheduler_engine_access>(engine)
                                                         : std::weak_ptr<Scheduler_engine_access>());
        const auto of = source(c.query);
        const Log_capture log;
        EXPECT_EQ(transducer->create_presentation(of), c.created);
        EXPECT_EQ(entries_asked(), c.asked);
        if (c.created) {
            EXPECT_EQ(of->query().selected_entry(), c.selected);
        }
        if (c.warning) {
            EXPECT_TRUE(logged(log, Severity::Warning, c.warning));
        }
    }
}

TEST_F(TransducerTest, DestroysPresentationsByIdAndDanglingOnes) {
    auto kept = source("?sink=output&name=kept");
    auto dropped = source("?sink=output&name=dropped");
    auto destroyed = source("?sink=output&name=destroyed");
    // Gives the ids T_0, T_1 and T_2 in this order, matching receivers 0, 1 and 2. The copies in
    // the braced list end with the loop, so each source is again held by its own variable in this
    // test.
    for (const auto& of : {kept, dropped, destroyed}) ASSERT_TRUE(transducer->create_presentation(of));

    const Log_capture log;
    // No presentation has this id: the call must do nothing and log nothing.
    transducer->destroy_presentation("T_7");
    EXPECT_TRUE(log.records().empty());
    transducer->destroy_presentation(destroyed->query().id());
    EXPECT_TRUE(logged(log, Severity::Debug, "T: Presentation for source 'destroyed' has been destroyed."));
    EXPECT_TRUE(receivers.made().at(2)->is_stopping());

    // Drops the last reference, which shows that the transducer does not keep its sources alive.
    // The warning below still names the source, so the name has to outlive it.
    dropped.reset();
    transducer->unregister_dangling_sources();
    EXPECT_TRUE(logged(log, Severity::Warning, "T: Unregister dangling source 'dropped'."));
    EXPECT_TRUE(receivers.made().at(1)->is_stopping());
    EXPECT_EQ(transducer->presentation_count(), 1u);
    EXPECT_FALSE(receivers.made().at(0)->is_stopping());
}

TEST_F(TransducerTest, AResetCatalogueLeavesExistingPresentationsDelivering) {
    const auto of = source("?sink=output&name=cam");
    ASSERT_TRUE(transducer->create_presentation(of));
    {
        // Limited to this block so that the refusals further down are not captured.
        const Log_capture log;
        transducer->set_output_catalog(nullptr);
        EXPECT_TRUE(logged(log, Severity::Debug, "T: Output catalog has been reset."));
    }
    EXPECT_FALSE(transducer->is_output_catalog_available());
    EXPECT_FALSE(transducer->create_presentation(source("?sink=output&name=late")));
    EXPECT_EQ(transducer->create_sink("in"), nullptr);
    // The existing presentation no longer needs the catalogue: data given to its receiver still
    // reaches the transformer.
    EXPECT_TRUE(receivers.made().at(0)->deliver(data_from("still")));
    EXPECT_EQ(transformers->transformer->pushed(), std::vector<std::string>{"still"});
}

// In the first two cases the entry that must not be chosen is added first, so simply taking the
// first match would fail both. What decides is whether the engine is there: with it the pipe wins,
// without it the network reader is left.
TEST_F(TransducerTest, MakesTheSinkOfAnIncomingEntry) {
    const std::string reader = test::unserved_tcp_endpoint();
    const struct {
        const char* what;
        std::function<void(test::Catalog&)> fill;
        bool engine;
        const char* kind;  // "pipe", "network" or nullptr for none
        // The exact list of records above debug level, in order. An empty list with a null kind
        // means the entry is turned down without a warning, as for a path after the port or
        // another scheme.
        std::vector<Log_capture::Record> records;
    } cases[] = {
        {"the pipe with the engine",
         [&](test::Catalog& c) {
             test::add_pull_reader(c, reader, "in");
             test::add_input_pipe(c, "in");
         },
         true, "pipe", {}},
        {"the reader without it",
         [&](test::Catalog& c) {
             test::add_input_pipe(c, "in");
             test::add_pull_reader(c, reader, "in");
         },
         false, "network", {}},
        {"a reader that does not pull",
         [&](test::Catalog& c) { test::add_entry(c, reader, "in", test::Catalog_entry::INCOMING); }, true, nullptr,
         {{Severity::Warning, "T: Entry 'in' has no pull behavior."},
          {Severity::Warning, "T: Sink cannot be created because appropriate entry 'in' is not available."}}},
        {"a path after the port",
         [&](test::Catalog& c) { test::add_pull_reader(c, reader + "/path", "in"); }, true, nullptr, {}},
        {"another scheme", [&](test::Catalog& c) { test::add_pull_reader(c, "ipc://host:5/", "in"); }, true,
         nullptr, {}},
        {"no identifier", [](test::Catalog&) {}, true, nullptr,
         {{Severity::Error, "T: Sink cannot be created because the identifier is not valid."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::Catalog sinks;
        c.fill(sinks);
        transducer->set_output_catalog(std::make_shared<const test::Catalog>(sinks));
        transducer->set_scheduler_engine_access(c.engine ? std::weak_ptr<Scheduler_engine_access>(engine)
                                                         : std::weak_ptr<Scheduler_engine_access>());
        const Log_capture log;
        // The case name doubles as a switch here: renaming "no identifier" would make that case
        // ask for "in" instead of an empty identifier.
        const auto sink = transducer->create_sink(std::string(c.what) == "no identifier" ? "" : "in");
        // The label comes from the dynamic type; "other" makes an unexpected sink class fail the
        // comparison instead of passing as none.
        const char* kind = !sink                                                         ? nullptr
                           : std::dynamic_pointer_cast<Input_pipe_sink>(sink)            ? "pipe"
                           : std::dynamic_pointer_cast<Network_reader_sink>(sink)        ? "network"
                                                                                         : "other";
        EXPECT_STREQ(kind ? kind : "none", c.kind ? c.kind : "none");
        // Debug records are left out, and the rest is compared as a whole, so an additional
        // warning fails the case too.
        std::vector<Log_capture::Record> problems;
        for (const auto& record : log.records())
            if (record.severity != Severity::Debug) problems.push_back(record);
        EXPECT_EQ(problems, c.records);
    }
}

} // namespace
} // namespace tavin::lyr::prs
