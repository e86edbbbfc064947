/*
 * Runs four variants of the bus scheduler engine, which pair two statistics computers with two
 * message schedulers, and checks delivery, run states, failure handling and statistics. A Producer
 * writes into a named input pipe, relays forward the message, and a Collector or a receiver of the
 * test's own sees it at an output pipe. Typed suites repeat one body for several variants, while
 * the plain fixture covers what needs just one. Results are read from message pointers, the
 * relays' call counters and captured log records. Deliveries may come from the executor, so tests
 * wait for arrival before they compare.
 */
#include "tavin/sch/eng/detail/bus_scheduler_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "support/eventually.h"
#include "support/gate.h"
#include "support/log_capture.h"
#include "tavin/sch/scheduler_output.h"
#include "tavin/sch/scheduler_pipe.h"
#include "tavin/cmp/empty_message.h"
#include "tavin/util/bus/executor_message_scheduler.h"
#include "tavin/util/bus/synchronous_message_scheduler.h"

namespace tavin::sch::eng::detail {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test::Collector;
using test::Pipeline_builder;
using test::Producer;
using test::relay;
using test::relay_line;
using Record = tavin::test::Log_capture::Record;
using log::Severity;

using Synchronous_engine = Bus_scheduler_engine<util::bus::Dummy_statistics_computer, util::bus::Synchronous_message_scheduler>;
using Synchronous_statistics_engine = Bus_scheduler_engine<bus::back::Statistics_computer, util::bus::Synchronous_message_scheduler>;
using Executor_engine = Bus_scheduler_engine<util::bus::Dummy_statistics_computer, util::bus::Executor_message_scheduler>;
using Executor_statistics_engine = Bus_scheduler_engine<bus::back::Statistics_computer, util::bus::Executor_message_scheduler>;

// Second constructor argument of the engines. The statistics test passes one microsecond instead,
// because there the length of a window matters.
const boost::posix_time::time_duration five_seconds = boost::posix_time::seconds(5);

// Each call makes a new object. Shared pointers compare by address, so equal pointers prove that
// the very same message arrived, even though the messages have no content to tell them apart.
cmp::Message_ptr make_message() { return std::make_shared<cmp::Empty_message>(); }

// These three helpers add the prefix that engine_records filters on, so an expected record can be
// compared whole, severity included.
Record info(const char* text) { return {Severity::Info, std::string("Scheduler engine: ") + text}; }
Record warning(const std::string& text) { return {Severity::Warning, "Scheduler engine: " + text}; }
Record error(const std::string& text) { return {Severity::Error, "Scheduler engine: " + text}; }

// The records of the engine's own log lines.
std::vector<Record> engine_records(const tavin::test::Log_capture& capture) {
    std::vector<Record> result;
    // A search for the last match that may start no later than position 0 succeeds only on a
    // prefix, so a line that merely mentions the engine further on is left out.
    for (const auto& record : capture.records())
        if (record.text.rfind("Scheduler engine: ", 0) == 0) result.push_back(record);
    return result;
}

// ---------------------------------------------------------------------------
// Behaviour shared by every variant.

template <typename Engine>
class EngineVariantTest : public test::EngineTest {};

using Variants = ::testing::Types<Synchronous_engine, Synchronous_statistics_engine, Executor_engine,
                                  Executor_statistics_engine>;
// Runs each TYPED_TEST of this suite once for each type in the list, with TypeParam standing for
// the engine.
TYPED_TEST_SUITE(EngineVariantTest, Variants);

// Sends in four states: before the first start, running, paused and stopped. Only the 50 messages
// sent while running may be counted or collected.
TYPED_TEST(EngineVariantTest, CarriesMessagesThroughComponentsOnlyWhileRunning) {
    // The temporary builder dies at the end of this statement, so the engine may refer to the
    // pipeline definition only while it is being constructed.
    TypeParam engine(relay_line(3, "tavin::sch::test::Sequential_relay").get(), five_seconds);
    Producer producer(engine.data(), "in");
    Collector collector(engine.data(), "out");

    // Sent before the start and not kept in `sent`, so if it were queued and delivered later, both
    // the count of 50 and the list comparison below would fail.
    producer.send(make_message());
    // Start answers 1 when the pipeline runs. An aborted start answers 0, as the start failure
    // test shows.
    ASSERT_EQ(engine.start(), 1);
    // One at a time: an executor drops what one sender has beyond 10 waiting.
    std::vector<cmp::Message_ptr> sent;
    for (std::size_t i = 0; i < 50; ++i) {
        sent.push_back(make_message());
        producer.send(sent.back());
        // The collector's count is cumulative: at i = 0 it waits for 1 message, at i = 49 for 50.
        // Stopping at the first timeout avoids 10 s of waiting for each later message.
        ASSERT_TRUE(collector.wait_for(i + 1));
    }
    // The last relay counts a message before forwarding it, so once the collector holds 50 this
    // counter has reached 50 too.
    EXPECT_EQ(relay(engine.data(), "r3").processed, 50);
    EXPECT_EQ(collector.messages(), sent);

    engine.pause();
    producer.send(make_message());
    // Resuming gives a message wrongly held back during the pause its chance to come through.
    // Without this step a queue that is merely delayed would look the same as a message refused.
    engine.start();
    engine.stop();
    producer.send(make_message());
    // Looks at the first relay, not the last, so a message let in by mistake is noticed even if it
    // got lost further down the line.
    EXPECT_EQ(relay(engine.data(), "r1").processed, 50) << "nothing admitted while paused or stopped";
    EXPECT_EQ(collector.count(), 50u);
}

// Each input message reaches both A and B, so the synchronizer gets two for every one sent.
// Exactly two messages at the end show that the selector lets one of each pair through.
TYPED_TEST(EngineVariantTest, SynchronizerAndSelectorPassTheMessageOn) {
    TypeParam engine(test::synchronizer_pipeline("B").get(), five_seconds);
    Producer producer(engine.data(), "in");
    Collector collector(engine.data(), "out");
    ASSERT_EQ(engine.start(), 1);
    const auto first = make_message();
    const auto second = make_message();
    producer.send(first);
    ASSERT_TRUE(collector.wait_for(1));
    producer.send(second);
    ASSERT_TRUE(collector.wait_for(2));
    // Order is left open here; the match still fails on a missing, repeated or extra message.
    EXPECT_THAT(collector.messages(), ::testing::UnorderedElementsAre(first, second));
}

// With no component in between, the input pipe feeds the output pipe itself, and pointer equality
// shows that the message is handed over and not copied.
TYPED_TEST(EngineVariantTest, PipesJoinedDirectlyPassMessagesUnchanged) {
    TypeParam engine(relay_line(0).get(), five_seconds);
    Producer producer(engine.data(), "in");
    Collector collector(engine.data(), "out");
    engine.start();
    const auto message = make_message();
    producer.send(message);
    ASSERT_TRUE(collector.wait_for(1));
    EXPECT_EQ(collector.messages().at(0), message);
}

// Destroys the engine while another thread keeps sending. The producer outlives the engine, so its
// signal must end up without listeners and stay usable.
TYPED_TEST(EngineVariantTest, DestructionDisconnectsProducersWhileTheyWrite) {
    auto engine = std::make_unique<TypeParam>(relay_line(2).get(), five_seconds);
    engine->start();
    Producer producer(engine->data(), "in");
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::thread writer([&] {
        while (!done) {
            producer.send(make_message());
            ++sent;
        }
    });
    // A hundred sends show that the writer is well under way before the engine goes. The check
    // does not leave the test on failure, so the join below is still reached; destroying a thread
    // that was not joined would end the process.
    EXPECT_TRUE(tavin::test::eventually([&] { return sent.load() >= 100; }));
    engine.reset();  // while the writer is in the middle of deliveries
    // Holds as soon as the destructor has returned, while the writer is still sending. The sends
    // after it go to a signal nobody listens to.
    EXPECT_FALSE(producer.connected());
    producer.send(make_message());
    // Set only now, so the writer also runs through the time after the destruction. The join must
    // come before the producer and the counters it uses by reference are destroyed.
    done = true;
    writer.join();
}

// Stop is a barrier for the consumers: it returns only once the delivery
// a consumer is inside has returned (in a producer's thread or on the
// executor), and no delivery starts after it, so what the consumer uses
// may go as soon as stop returns.
TYPED_TEST(EngineVariantTest, StopReturnsOnlyOnceNoDeliveryRuns) {
    using namespace std::chrono_literals;
    TypeParam engine(relay_line(1).get(), five_seconds);
    Producer producer(engine.data(), "in");
    tavin::test::Gate gate;
    std::atomic<bool> stop_returned{false};
    std::atomic<int> after_stop{0};
    // A receiver is connected by hand because this consumer has to block in the gate, which a
    // Collector cannot do.
    const auto out = engine.data().get_pipe(*engine.data().find_pipe("out"));
    const Scoped_connection consumer = out->connect_receiver([&](const std::shared_ptr<const Scheduler_output>&) {
        // Looks at the flag on entry, before the gate, so only deliveries that begin after stop
        // returned are counted and not the one being held.
        if (stop_returned) ++after_stop;
        gate.pass();
    });
    ASSERT_EQ(engine.start(), 1);
    // A synchronous variant delivers inside send, so the consumer would block the sending thread.
    // A thread of its own leaves the test free to open the gate.
    std::thread writer([&] { producer.send(make_message()); });
    // Stop may be called only once the consumer is inside; otherwise it could return at once with
    // nothing to wait for.
    ASSERT_TRUE(gate.wait_inside(1));
    // Stop runs in the background because it is expected to block until the gate opens, and this
    // thread is the one that opens it.
    auto stopping = std::async(std::launch::async, [&] {
        engine.stop();
        stop_returned = true;
    });
    // A slow machine cannot make this check fail, since the expected result is that nothing has
    // finished yet. Only a stop that really returned early does.
    EXPECT_EQ(stopping.wait_for(50ms), std::future_status::timeout) << "stop returned while a consumer ran";
    gate.open();
    ASSERT_EQ(stopping.wait_for(5s), std::future_status::ready);
    writer.join();
    // Sent when stop has returned for certain; if it were delivered, the consumer would count it
    // and the next check would fail.
    producer.send(make_message());
    EXPECT_EQ(after_stop, 0);
}

// ---------------------------------------------------------------------------
// The executor variants.

template <typename Engine>
class ExecutorEngineTest : public test::EngineTest {};

using Executor_variants = ::testing::Types<Executor_engine, Executor_statistics_engine>;
TYPED_TEST_SUITE(ExecutorEngineTest, Executor_variants);

// An output pipe is a stream: while its consumer holds the first message,
// the later ones wait, then come one at a time in the order they were
// written, straight from the input pipe or through a sequential component.
// A sentinel on a pipe pair of its own, written after them, passes.
TYPED_TEST(ExecutorEngineTest, OutputPipeDeliversOneAtATimeInOrder) {
    // With 0 components the input pipe feeds the output pipe directly; with 1 a sequential relay
    // stands between them. Both must give the same order.
    for (const int components : {0, 1}) {
        SCOPED_TRACE(components);
        auto pipeline = relay_line(components, "tavin::sch::test::Sequential_relay");
        // The second pair uses ids and names that relay_line does not, so the sentinel shares no
        // pipe with the messages under test and is not held up behind them.
        pipeline.input(2000, "in2").output(2001, "out2").connect(2000, 2001, "", "");
        TypeParam engine(pipeline.get(), five_seconds);
        Producer producer(engine.data(), "in");
        Producer sentinel(engine.data(), "in2");
        Collector sentinels(engine.data(), "out2");
        tavin::test::Gate gate;
        std::mutex mutex;
        std::vector<cmp::Message_ptr> received;
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        const auto out = engine.data().get_pipe(*engine.data().find_pipe("out"));
        const Scoped_connection consumer = out->connect_receiver([&](const std::shared_ptr<const Scheduler_output>& output) {
            // fetch_add returns the value before the addition, so anything but 0 means that
            // another delivery was already in the callback.
            if (inside.fetch_add(1) != 0) ++overlaps;
            bool first = false;
            {
                // The lock ends with this block, before the gate. If it were held while waiting
                // there, count() would block and the test would never reach the line that opens
                // the gate.
                std::lock_guard lock(mutex);
                received.push_back(output->get_messages().at("out"));
                // Decided under the lock, so exactly one delivery sees a size of 1 and waits in
                // the gate.
                first = received.size() == 1;
            }
            if (first) gate.pass();
            inside.fetch_sub(1);
        });
        const auto count = [&] {
            std::lock_guard lock(mutex);
            return received.size();
        };
        ASSERT_EQ(engine.start(), 1);
        std::vector<cmp::Message_ptr> sent{make_message()};
        producer.send(sent.back());
        // The first message must be inside the consumer before the others are written, or nothing
        // would hold them back.
        ASSERT_TRUE(gate.wait_inside(1));
        // With the first one running, its sender has room for nine more.
        while (sent.size() < 10) {
            sent.push_back(make_message());
            producer.send(sent.back());
        }
        // Workers take ready deliveries in the order they were written:
        // had the later ones been ready, some would be in by now.
        sentinel.send(make_message());
        // Its arrival is the evidence that the workers had the chance to run later deliveries, so
        // the count of 1 checked next means more than that too little time had passed.
        ASSERT_TRUE(sentinels.wait_for(1));
        EXPECT_EQ(count(), 1u) << "a later message overtook the one held";
        gate.open();
        ASSERT_TRUE(tavin::test::eventually([&] { return count() == sent.size(); }));
        EXPECT_EQ(overlaps, 0);
        std::vector<std::size_t> order;  // of the messages received, by when they were sent
        std::lock_guard lock(mutex);
        // Turns each message into its position in `sent`. One that was never sent would give 10,
        // the end position, and so could not pass as a valid index.
        for (const auto& message : received) order.push_back(std::find(sent.begin(), sent.end(), message) - sent.begin());
        EXPECT_THAT(order, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    }
}

// ---------------------------------------------------------------------------
// Run states, on the plain synchronous variant.

class BusSchedulerEngineTest : public test::EngineTest {
protected:
    // Two relays, "a" and "b", each with its own properties.
    std::unique_ptr<Synchronous_engine> make_engine(const Pipeline_builder::Properties& a = {},
                                                    const Pipeline_builder::Properties& b = {}) {
        // There are no pipes or connections, because these tests look only at life-cycle steps,
        // states and log records.
        Pipeline_builder builder;
        builder.component(1, "a", "tavin::sch::test::Relay", a).component(2, "b", "tavin::sch::test::Relay", b);
        return std::make_unique<Synchronous_engine>(builder.get(), five_seconds);
    }
};

// Walks one engine through its transitions and uses the counters of relay "a" to tell which of
// them really reach a component.
TEST_F(BusSchedulerEngineTest, FollowsTheStateTable) {
    tavin::test::Log_capture capture;
    auto engine = make_engine();
    auto& a = relay(engine->data(), "a");
    // Kept beyond the engine.
    const auto keep = engine->data().get_component(engine->data().find_component("a").value()).component;
    EXPECT_EQ(engine->run_state(), Run_state::Stopped);
    // Constructing the engine has already initialised the component, before any start.
    EXPECT_EQ(a.initialize_calls, 1);

    engine->stop();
    engine->pause();
    EXPECT_EQ(engine->run_state(), Run_state::Stopped) << "stop and pause do nothing when stopped";

    EXPECT_EQ(engine->start(), 1);
    // Starting a running engine succeeds again but calls no component, so the counter below stays
    // at 1.
    EXPECT_EQ(engine->start(), 1);
    EXPECT_EQ(a.start_calls, 1);
    engine->pause();
    EXPECT_EQ(engine->run_state(), Run_state::Paused);
    EXPECT_EQ(engine->start(), 1);
    EXPECT_EQ(engine->run_state(), Run_state::Running);
    EXPECT_EQ(a.start_calls, 1) << "resuming touches no component";
    engine->pause();
    engine->stop();
    EXPECT_EQ(engine->run_state(), Run_state::Stopped);
    EXPECT_EQ(a.stop_calls, 1);
    EXPECT_EQ(engine->start(), 1);
    EXPECT_EQ(a.start_calls, 2);
    EXPECT_EQ(a.initialize_calls, 1) << "a stopped component is started again without initialising";
    engine.reset();
    // `a` can still be read because `keep` holds the component after the engine is gone.
    EXPECT_EQ(a.stop_calls, 2) << "destroying a running engine stops it";

    // Five records for all the calls above: the repeated start, the pauses, the resume and the
    // stop of a stopped engine log nothing.
    EXPECT_THAT(engine_records(capture), ElementsAre(info("Pipeline set."), info("Pipeline started."),
                                                     info("Pipeline stopped."), info("Pipeline started."),
                                                     info("Pipeline stopped.")));
}

TEST_F(BusSchedulerEngineTest, AnEmptyEngineStartsAndStops) {
    tavin::test::Log_capture capture;
    {
        Synchronous_engine engine(Pipeline_builder().get(), five_seconds);
        EXPECT_EQ(engine.start(), 1);
        engine.stop();
        EXPECT_EQ(engine.data().size(), 0u);
    }
    {
        // Never started, so its destruction adds no stop record; only "Pipeline set." follows the
        // three records of the first engine.
        Synchronous_engine stopped(Pipeline_builder().get(), five_seconds);
    }
    EXPECT_THAT(engine_records(capture), ElementsAre(info("Pipeline set."), info("Pipeline started."),
                                                     info("Pipeline stopped."), info("Pipeline set.")));
}

// The same start failure in "a" is tried with the continue setting and with no setting. The first
// leaves the rest running, the second brings the whole pipeline back to stopped.
TEST_F(BusSchedulerEngineTest, StartFailuresFollowEachComponentsHandling) {
    const std::string a_fails_continue = "Error starting component 'a'. Continuing starting pipeline.";
    {
        tavin::test::Log_capture capture;
        auto engine = make_engine({{"fail_start", "1"}, {"component_start_failure_handling", "Continue_starting_pipeline"}});
        EXPECT_EQ(engine->start(), 1);
        EXPECT_EQ(engine->run_state(), Run_state::Running);
        // The failed component stays where initialisation left it, while "b" starts although "a"
        // failed.
        EXPECT_EQ(relay(engine->data(), "a").get_state(), cmp::Component_state::Initialized);
        EXPECT_EQ(relay(engine->data(), "b").get_state(), cmp::Component_state::Started);
        engine->stop();
        engine->start();
        EXPECT_EQ(relay(engine->data(), "a").start_calls, 2) << "tried again at the next start";
        const auto records = engine_records(capture);
        // One warning for each of the two starts.
        EXPECT_EQ(std::count(records.begin(), records.end(), warning(a_fails_continue)), 2);
    }
    {
        tavin::test::Log_capture capture;
        auto engine = make_engine({{"fail_start", "1"}});
        EXPECT_EQ(engine->start(), 0);
        EXPECT_EQ(engine->run_state(), Run_state::Stopped);
        for (const char* name : {"a", "b"})
            EXPECT_EQ(relay(engine->data(), name).get_state(), cmp::Component_state::Initialized)
                << name << ": every component is asked to stop, none is left started";
        const auto records = engine_records(capture);
        // Guards the index below, which would wrap around with fewer than two records.
        ASSERT_GE(records.size(), 3u);
        EXPECT_EQ(records[records.size() - 2], error("Error starting component 'a'. Aborting starting pipeline."));
        // After an aborted start the stop is logged as an error; an ordinary stop logs the same
        // text as info.
        EXPECT_EQ(records.back(), (Record{Severity::Error, "Scheduler engine: Pipeline stopped."}));
    }
}

// With the continue setting a component that cannot initialise leaves the engine usable and is
// tried again at start. Without it the constructor throws.
TEST_F(BusSchedulerEngineTest, InitialisationFailuresFollowEachComponentsHandling) {
    tavin::test::Log_capture capture;
    auto engine = make_engine({{"fail_initialize", "1"}, {"component_start_failure_handling", "Continue_starting_pipeline"}});
    auto& a = relay(engine->data(), "a");
    EXPECT_EQ(a.get_state(), cmp::Component_state::Uninitialized);
    EXPECT_EQ(engine->start(), 1);
    EXPECT_EQ(a.initialize_calls, 2) << "initialised again at start";
    // The second initialisation fails as well, so the component's own start step is never reached.
    EXPECT_EQ(a.start_calls, 0);
    EXPECT_EQ(relay(engine->data(), "b").get_state(), cmp::Component_state::Started);
    EXPECT_THAT(engine_records(capture),
                ElementsAre(warning("Error initializing component 'a'. Continuing setting pipeline."),
                            info("Pipeline set."),
                            warning("Error initializing component 'a'. Continuing starting pipeline."),
                            info("Pipeline started.")));

    tavin::test::Log_capture abort_capture;
    // The exception leaves the constructor, so there is no engine to test, and the log must hold
    // the abort record without "Pipeline set.".
    EXPECT_THROW(make_engine({{"fail_initialize", "1"}}), Pipeline_initialization_error);
    EXPECT_THAT(engine_records(abort_capture),
                ElementsAre(error("Error initializing component 'a'. Aborting setting pipeline.")));
}

TEST_F(BusSchedulerEngineTest, ReportsComponentsThatCannotStop) {
    auto engine = make_engine({{"fail_stop", "1"}});
    engine->start();
    // Captures from here on, so the records of setting and starting the pipeline do not show up in
    // the comparison.
    tavin::test::Log_capture capture;
    engine->stop();
    // The failure is reported, yet the engine still completes the stop, and logs it as info.
    EXPECT_THAT(engine_records(capture),
                ElementsAre(error("Unable to stop component 'a."), info("Pipeline stopped.")));
}

// ---------------------------------------------------------------------------
// Connection statistics.

TEST_F(BusSchedulerEngineTest, StatisticsReportTheLastClosedWindow) {
    // The variant with the dummy computer has no timer connection and answers false, which differs
    // from the true with an empty list that a statistics engine gives below.
    Synchronous_engine plain(relay_line(1).get(), five_seconds);
    EXPECT_FALSE(plain.has_statistics_timer_connection());
    pb::controlmessages::v1::GetConnectionStatisticsResponseMessage response;
    EXPECT_FALSE(plain.connection_statistics(response));

    // Any tick comes later than one microsecond after the window opened, so every tick can close
    // one.
    Synchronous_statistics_engine engine(relay_line(1).get(), boost::posix_time::microseconds(1));
    EXPECT_TRUE(engine.has_statistics_timer_connection());
    EXPECT_TRUE(engine.connection_statistics(response));
    EXPECT_EQ(response.connectionstatistics_size(), 0) << "no window has closed yet";

    Producer producer(engine.data(), "in");
    engine.start();
    // Windows close at every tick (0.25 s); keep writing until a closed
    // window holds both paths.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A window may close with traffic on only one path, or none, so the loop goes on until one
    // holds both: "in" to "r1" and "r1" to "out".
    while (std::chrono::steady_clock::now() < deadline) {
        producer.send(make_message());
        // Cleared each round so that the size checked below counts the records of one answer only.
        response.Clear();
        ASSERT_TRUE(engine.connection_statistics(response));
        if (response.connectionstatistics_size() == 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Also catches the loop ending at its deadline, before the lookups below rely on both records.
    ASSERT_EQ(response.connectionstatistics_size(), 2);
    std::map<std::string, const pb::controlmessages::v1::ConnectionStatistics*> by_source;
    // The map stores pointers into `response`, which therefore must not be cleared or filled again
    // from here on.
    for (const auto& record : response.connectionstatistics()) by_source[record.sourcecomponentname()] = &record;
    const auto& from_pipe = *by_source.at("in");
    EXPECT_EQ(from_pipe.sourcepipename(), "");
    EXPECT_EQ(from_pipe.sinkcomponentname(), "r1");
    EXPECT_EQ(from_pipe.sinkpipename(), "in");
    EXPECT_GT(from_pipe.packetspersecond(), 0.0f);
    EXPECT_EQ(from_pipe.bytespersecond(), 0) << "empty messages count no bytes";
    const auto& to_pipe = *by_source.at("r1");
    EXPECT_EQ(to_pipe.sourcepipename(), "out");
    // A scheduler pipe appears under its own name in the component field, here as the sink and in
    // the other record as the source.
    EXPECT_EQ(to_pipe.sinkcomponentname(), "out");
    EXPECT_EQ(to_pipe.sinkpipename(), "");
    // The id in the record must be the one the bus registered for this same end point, so that ids
    // and names agree.
    EXPECT_EQ(static_cast<std::uint32_t>(to_pipe.sinkcomponentid()),
              registered_id(engine.back_bus().node_id_provider(), Instance_id_and_pipe_id{"out", ""}));
}

} // namespace
} // namespace tavin::sch::eng::detail
