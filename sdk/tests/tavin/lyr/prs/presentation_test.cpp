/*
 * Takes a Presentation through creation, connecting, the first delivery, pushing and stopping,
 * mostly with fake receivers and transformers. A message enters through a receiver's deliver, the
 * presentation makes its transformer when the first one arrives, and the fake transformer records
 * what was pushed into it. The tests judge the outcome by return values, the state, the counters
 * and the captured log. Where threads matter, gates and futures hold one delivery at a known point
 * while another is tried. Tests that loop over cases give each case its own receiver factory, so
 * receivers of one case do not show up in the next.
 */
#include "tavin/lyr/prs/presentation.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_entries.h"
#include "loopback_engine.h"
#include "presentation_fakes.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/pool_keeper.h"
#include "support/thread_waits.h"

namespace tavin::lyr::prs {
namespace {

using namespace std::chrono_literals;
using test::data_from;
using test::Log_capture;
using Severity = log::Severity;
using Mode = Data_receiver_mode;

// Shares the bus, the catalog and the fakes. Members are destroyed in reverse order of
// declaration, so their order here is part of the teardown.
class PresentationTest : public testing::Test {
protected:
    PresentationTest() {
        // The entries are kept by address, so they have to stay where they are for the whole test,
        // even when a test adds another one to the catalog.
        live_entry = &test::add_output_pipe(catalog, "output");
        playback_entry = &test::add_location(catalog, "rec", "stem");
    }
    // Runs after the locals of the test body, its presentations among them, are gone. The
    // receivers are let go before the bus, and the test fails if the bus is not released.
    ~PresentationTest() override {
        receivers.release();
        EXPECT_TRUE(test::release_and_wait(bus));
    }

    // A presentation of the source, its selected entry naming both sinks.
    std::shared_ptr<Presentation> make(const std::shared_ptr<test::Query_source>& of) {
        // This is a copy, so the source sees the new sinks once set_selected_entry has written it
        // back. The playback location is filled in just when the request asked for playback, as
        // the fixture's "playback=" does.
        auto selected = of->query().selected_entry();
        selected.sink = "output";
        if (of->query().requested_entry().playback) selected.playback = Resource_entry::Playback{"rec", ""};
        of->query().set_selected_entry(selected);
        return Presentation::create({}, "T", of, transformers, bus, {}, receivers.factory());
    }
    // A presentation with both receivers connected.
    std::shared_ptr<Presentation> connected() {
        // The live receiver is made first, so in tests using this helper receiver(0) is live and
        // receiver(1) is playback.
        auto presentation = make(source);
        EXPECT_EQ(presentation->connect(live_entry, playback_entry, nullptr, {}), Connect_result::connected);
        return presentation;
    }
    // Throws when fewer receivers were made, so a wrong index fails the test instead of reading
    // past the end.
    std::shared_ptr<test::Fake_receiver> receiver(std::size_t index) { return receivers.made().at(index); }

    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    std::shared_ptr<Message_bus> bus = std::make_shared<Message_bus>();
    test::Catalog catalog;
    const test::Catalog_entry* live_entry = nullptr;
    const test::Catalog_entry* playback_entry = nullptr;
    test::Fake_receiver_factory receivers;
    const std::shared_ptr<test::Fake_transformer_factory> transformers = std::make_shared<test::Fake_transformer_factory>();
    // The name "cam" is what the expected log texts quote as the source.
    const std::shared_ptr<test::Query_source> source = std::make_shared<test::Query_source>("?sink=output&name=cam&playback=");
};

// The live receiver's mode depends on its company: live_only when it is alone, live when a
// playback receiver is made with it.
TEST_F(PresentationTest, ConnectsAReceiverForEachEntryGiven) {
    const struct {
        const char* what;
        bool live;
        bool playback;
        std::vector<Mode> modes;
        std::vector<std::string> sinks;
    } cases[] = {
        {"live only", true, false, {Mode::live_only}, {"output"}},
        {"live and playback", true, true, {Mode::live, Mode::playback}, {"output", "rec"}},
        {"playback only", false, true, {Mode::playback}, {"rec"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::Fake_receiver_factory factory;
        auto presentation = Presentation::create({}, "T", source, transformers, bus, {}, factory.factory());
        // Here the sinks are selected after the presentation was created but before it connects,
        // the reverse of the order in make().
        auto selected = source->query().selected_entry();
        selected.sink = "output";
        selected.playback = Resource_entry::Playback{"rec", ""};
        source->query().set_selected_entry(selected);

        const Log_capture log;
        EXPECT_EQ(presentation->connect(c.live ? live_entry : nullptr, c.playback ? playback_entry : nullptr, nullptr,
                                        {}),
                  Connect_result::connected);
        EXPECT_EQ(presentation->state(), Presentation_state::connected);
        std::vector<Mode> modes;
        std::vector<std::string> sinks;
        // Walks the receivers in the order they were made, so the comparisons below also check
        // that live comes before playback.
        for (const auto& made : factory.made()) {
            modes.push_back(made->description().mode);
            sinks.push_back(made->sink_name());
            EXPECT_TRUE(logged(log, Severity::Info,
                               "T: Data receiver for source 'cam' (receiving from sink '" + made->sink_name() +
                                   "') has been created."));
        }
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(sinks, c.sinks);
    }
}

TEST_F(PresentationTest, AFailedReceiverLeavesNoneBehind) {
    using Behaviour = test::Fake_receiver_factory::Behaviour;
    // The first value of a Behaviour decides whether a receiver is made, the second whether it
    // connects, and {} lets both succeed. In the last row live is made and connects, then playback
    // is made but does not connect: two receivers made, and the result is not_connected.
    const struct {
        const char* what;
        Behaviour live;
        Behaviour playback;
        Connect_result result;
        std::size_t made;
        Log_capture::Record record;
    } cases[] = {
        {"no live receiver", {false, true}, {}, Connect_result::no_receiver, 0,
         {Severity::Error, "T: Presentation for source 'cam' cannot create data receiver that connects to sink 'output.'"}},
        {"live not connected: playback is not tried", {true, false}, {}, Connect_result::not_connected, 1,
         {Severity::Error, "T: Presentation for source 'cam' cannot be connected to sink 'output.'"}},
        {"no playback receiver", {}, {false, true}, Connect_result::no_receiver, 1,
         {Severity::Error, "T: Presentation for source 'cam' cannot create data receiver that connects to sink 'rec.'"}},
        {"playback not connected", {}, {true, false}, Connect_result::not_connected, 2,
         {Severity::Error, "T: Presentation for source 'cam' cannot be connected to sink 'rec.'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::Fake_receiver_factory factory;
        factory.set("output", c.live);
        factory.set("rec", c.playback);
        auto presentation = Presentation::create({}, "T", source, transformers, bus, {}, factory.factory());
        const Log_capture log;
        EXPECT_EQ(presentation->connect(live_entry, playback_entry, nullptr, {}), c.result);
        EXPECT_EQ(presentation->state(), Presentation_state::created);
        // The factory still lists the receivers it made, but the presentation must have dropped
        // them all and be back in its created state.
        EXPECT_EQ(presentation->receiver_count(), 0u);
        ASSERT_EQ(factory.made().size(), c.made);
        // A live receiver that connected is stopped again.
        if (c.live.connects && c.made > 0) {
            EXPECT_TRUE(factory.made().front()->is_stopping());
        }
        EXPECT_TRUE(logged(log, c.record.severity, c.record.text));
    }
}

// If connect stopped the live receiver while holding its own lock, it could wait for a delivery
// that in turn waits for that lock. The test sets up exactly this meeting.
TEST_F(PresentationTest, UndoesTheLiveReceiverWhileItDeliversWithoutDeadlock) {
    // The live receiver delivers while `connect` still holds the
    // presentation; then the playback receiver fails.
    receivers.set("rec", {true, false});
    // Declared out here because the future of std::async waits in its destructor. As a local of
    // the hook it would block connect on a delivery that is itself waiting for connect.
    std::future<bool> delivery;
    receivers.before_answer([&](const std::shared_ptr<test::Fake_receiver>& made) {
        // The hook also runs for the live receiver. It acts on the playback one, when the live
        // receiver already exists and connect has not yet returned.
        if (made->description().mode != Mode::playback) return;
        auto live = receivers.made().at(0);
        std::promise<pid_t> delivering;
        // The future is taken before the promise is moved into the lambda, which is mutable so
        // that it can set the promise.
        auto delivering_thread = delivering.get_future();
        delivery = std::async(std::launch::async, [live, delivering = std::move(delivering)]() mutable {
            delivering.set_value(test::this_thread_id());
            return live->deliver(data_from("early"));
        });
        // It has reached the presentation once it waits for the lock that
        // `connect` holds.
        EXPECT_TRUE(test::waits_on_futex(delivering_thread.get()));
    });
    auto presentation = make(source);
    auto connecting = std::async(std::launch::async, [&] {
        return presentation->connect(live_entry, playback_entry, nullptr, {});
    });
    // The time limit reports a deadlock as a failure before get() would wait on it without end.
    ASSERT_EQ(connecting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(connecting.get(), Connect_result::not_connected);
    ASSERT_EQ(delivery.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(delivery.get());  // refused: the presentation never connected
    // The early message was turned away before a transformer was asked for.
    EXPECT_EQ(transformers->calls, 0);
}

// Both receivers feed one transformer, made once by whichever message comes first. That message is
// pushed too, not used up in making the transformer.
TEST_F(PresentationTest, TheFirstMessageMakesTheTransformerAndIsPushed) {
    auto presentation = connected();
    EXPECT_TRUE(receiver(0)->deliver(data_from("first")));
    EXPECT_TRUE(receiver(1)->deliver(data_from("second")));

    EXPECT_EQ(transformers->calls, 1);
    EXPECT_EQ(transformers->transformer->pushed(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(presentation->state(), Presentation_state::transformer_ready);
    EXPECT_EQ(presentation->provided(), 2u);
    // The source is notified once for the new transformer, not once per message.
    EXPECT_EQ(source->notices, 1);
    // The chosen streams must appear both in the selected entry and in the source's transformation
    // output tree, so the two stay in step.
    EXPECT_EQ(source->query().selected_entry().streams, (std::set<std::string>{"0", "1"}));
    EXPECT_EQ(tsf::get_selected_streams(source->transformation_output_tree()), (std::set<std::string>{"0", "1"}));
}

// The presentation may hand the same Data on for several messages, but a
// Data the transformer keeps never changes.
TEST_F(PresentationTest, AKeptDataKeepsItsMessage) {
    auto presentation = connected();
    const auto& transformer = transformers->transformer;
    EXPECT_TRUE(receiver(0)->deliver(data_from("first")));
    // The transformer holds on to "second" and lets "third" and "fourth" go, then keeps "fifth".
    // Had the presentation refilled the kept Data, kept[0] would now read as a later message.
    transformer->keep = true;
    EXPECT_TRUE(receiver(0)->deliver(data_from("second")));
    transformer->keep = false;
    for (const char* next : {"third", "fourth"}) EXPECT_TRUE(receiver(0)->deliver(data_from(next)));
    transformer->keep = true;
    EXPECT_TRUE(receiver(1)->deliver(data_from("fifth")));

    const auto kept = transformer->kept();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->message()->read()->sourceid(), "second");
    EXPECT_EQ(kept[1]->message()->read()->sourceid(), "fifth");
    EXPECT_EQ(transformer->pushed(), (std::vector<std::string>{"first", "second", "third", "fourth", "fifth"}));
    EXPECT_EQ(presentation->provided(), 5u);
}

// A delivery that finds another one inside the transformer (being made, or
// being pushed into) is skipped and counted; its receiver goes on.
TEST_F(PresentationTest, SkipsADeliveryWhileTheTransformerIsBusy) {
    for (const bool while_making : {true, false}) {
        SCOPED_TRACE(while_making ? "while the transformer is made" : "while a message is pushed");
        const auto of = std::make_shared<test::Query_source>("?sink=output&name=cam&playback=");
        test::Fake_receiver_factory factory;
        auto transformer_factory = std::make_shared<test::Fake_transformer_factory>();
        auto presentation = Presentation::create({}, "T", of, transformer_factory, bus, {}, factory.factory());
        ASSERT_EQ(presentation->connect(live_entry, playback_entry, nullptr, {}), Connect_result::connected);
        // The gate belongs to the step being held: the factory's while making, the transformer's
        // while pushing.
        auto& gate = while_making ? transformer_factory->create_gate : transformer_factory->transformer->push_gate;
        if (while_making)
            transformer_factory->hold_create = true;
        else
            EXPECT_TRUE(factory.made().at(0)->deliver(data_from("first")));
        transformer_factory->transformer->hold_push = !while_making;

        // This delivery blocks until the gate opens, so it needs a thread of its own.
        auto held = std::async(std::launch::async, [&] { return factory.made().at(0)->deliver(data_from("held")); });
        // Without this wait the next delivery could arrive first, find the transformer free and be
        // pushed.
        ASSERT_TRUE(gate.wait_inside(1));
        // A skipped message still returns true. False would mean refusal, which stops the
        // receivers.
        EXPECT_TRUE(factory.made().at(1)->deliver(data_from("skipped")));
        EXPECT_FALSE(factory.made().at(1)->is_stopping());
        gate.open();
        ASSERT_EQ(held.wait_for(10s), std::future_status::ready);
        EXPECT_TRUE(held.get());
        transformer_factory->transformer->hold_push = false;
        // Shows that skipping is temporary: the receiver whose message was dropped can deliver
        // again.
        EXPECT_TRUE(factory.made().at(1)->deliver(data_from("after")));

        // Read before the presentation goes, because the log text needs it. The number differs by
        // round: "held" and "after" get through in the first, and "first" as well in the second.
        const auto provided = std::to_string(presentation->provided());
        EXPECT_EQ(presentation->skipped(), 1u);
        const Log_capture log;
        // Drops the last reference, so the destructor runs here while the log is captured. It must
        // also stop the receivers, which the factory keeps alive.
        presentation.reset();
        EXPECT_TRUE(logged(log, Severity::Debug,
                           "T: Destruct presentation for source 'cam': provided = " + provided + ", skipped = 1."));
        for (const auto& made : factory.made()) EXPECT_TRUE(made->is_stopping());
    }
}

// An output pipe of an engine that delivers on its executor's workers
// reaches the presentation one message at a time, in order: a message that
// follows one still inside the transformer waits for it instead of being
// skipped.
TEST_F(PresentationTest, AnOutputPipeOfAnExecutorEngineIsPushedWholeAndInOrder) {
    const auto engine = std::make_shared<test::Loopback_engine>(false);
    const auto& entry = test::add_output_pipe(catalog, "out");
    const auto of = std::make_shared<test::Query_source>("?sink=out&name=cam");
    auto selected = of->query().selected_entry();
    selected.sink = "out";
    of->query().set_selected_entry(selected);
    // No receiver factory is passed, so no fake receiver stands between the engine and the
    // presentation.
    auto presentation = Presentation::create({}, "T", of, transformers, bus, {}, {});
    ASSERT_EQ(presentation->connect(&entry, nullptr, nullptr, engine), Connect_result::connected);
    auto& transformer = *transformers->transformer;
    const auto send = [&](const char* source_id) {
        pb::container::v1::BaseType message;
        message.set_sourceid(source_id);
        engine->send(message);
    };

    send("first");
    // Deliveries run on other threads, so the test polls. "first" has to be through before
    // hold_push is set, or it would be the message held.
    ASSERT_TRUE(test::eventually([&] { return transformer.pushed().size() == 1; }));
    transformer.hold_push = true;
    send("held");
    ASSERT_TRUE(transformer.push_gate.wait_inside(1));
    // "held" is already at the gate and stays there until it opens. Clearing the flag now lets
    // "a", "b" and "c" pass without stopping.
    transformer.hold_push = false;
    // These are sent while "held" is still inside the transformer, the situation in which two
    // separate receivers would see a skip.
    for (const char* next : {"a", "b", "c"}) send(next);
    transformer.push_gate.open();
    ASSERT_TRUE(test::eventually([&] { return transformer.pushed().size() == 5; }));
    EXPECT_EQ(transformer.pushed(), (std::vector<std::string>{"first", "held", "a", "b", "c"}));
    EXPECT_EQ(presentation->skipped(), 0u);
}

// There are two grounds for refusal, a transformer that cannot be made and a presentation already
// stopping. Each has its own state and log text, and neither lets data reach a transformer.
TEST_F(PresentationTest, RefusedDataStopsEveryReceiver) {
    const struct {
        const char* what;
        bool transformer_fails;
        bool stopped;
        Presentation_state state;
        const char* text;
    } cases[] = {
        {"no transformer", true, false, Presentation_state::transformer_failed,
         "T: Data received, but transformer could not be created for source 'cam'."},
        {"stopping", false, true, Presentation_state::stopping,
         "T: Data received, but presentation is stopping for source 'cam'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::Fake_receiver_factory factory;
        auto transformer_factory = std::make_shared<test::Fake_transformer_factory>();
        transformer_factory->fails = c.transformer_fails;
        auto presentation = Presentation::create({}, "T", source, transformer_factory, bus, {}, factory.factory());
        ASSERT_EQ(presentation->connect(live_entry, playback_entry, nullptr, {}), Connect_result::connected);
        const auto made = factory.made();
        const Log_capture log;
        if (c.stopped) presentation->stop();
        const auto data = data_from("x");
        // After stop() the data is handed to the presentation directly, so the refusal comes from
        // its own state and not from a receiver that has stopped.
        EXPECT_FALSE(c.stopped ? presentation->on_data(data) : made.at(0)->deliver(data));
        EXPECT_EQ(presentation->state(), c.state);
        EXPECT_TRUE(logged(log, Severity::Debug, c.text));
        if (!c.stopped) {
            // One failure is final for the whole presentation: the other receiver is refused as
            // well, without having caused the failure.
            EXPECT_FALSE(made.at(1)->deliver(data));
            for (const auto& receiver : made) EXPECT_TRUE(receiver->is_stopping());
        }
        EXPECT_TRUE(transformer_factory->transformer->pushed().empty());
    }
}

// The status arrives before there is a receiver to give it to, so the presentation has to remember
// it and hand it to both when connect makes them.
TEST_F(PresentationTest, MakesReceiversWithTheLastPlaybackStatus) {
    auto presentation = make(source);
    auto message = std::make_shared<Message>(Message_type::state_and_time);
    message->state.status = Playback_status::playback;
    presentation->on_state_and_time(message);
    ASSERT_EQ(presentation->connect(live_entry, playback_entry, nullptr, {}), Connect_result::connected);
    for (const auto& made : receivers.made()) EXPECT_EQ(made->status, Playback_status::playback);
}

} // namespace
} // namespace tavin::lyr::prs
