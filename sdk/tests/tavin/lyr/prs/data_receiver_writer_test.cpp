/*
 * Tests the queueing receiver: enqueue() puts messages into a short queue, and each send step
 * takes one out and, if the gate is open, hands it to the callback. With a manual writer the test
 * itself calls the steps, so counts and order are exact. The other kind runs the steps on the send
 * runnable's thread, so its tests poll. Two counters tie it together: messages taken out count as
 * provided, those pushed out of a full queue as skipped.
 */
#include "tavin/lyr/prs/data_receiver_writer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/nothing_within.h"
#include "support/log_capture.h"
#include "support/openssl_envelopes.h"
#include "support/pool_keeper.h"
#include "receiver_consumer.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::lyr::prs {
namespace {

using test::Log_capture;
using Severity = log::Severity;
namespace v1 = pb::container::v1;

// A writer whose producer is the test. Manual ones never start the send
// runnable: the test calls its steps, one tick at a time.
class Test_writer final : public Data_receiver_writer {
public:
    // Calls listen() only once a shared pointer owns the finished writer. The constructor is
    // private, so a writer cannot be made without this step.
    static std::shared_ptr<Test_writer> create(Data_receiver_mode mode, Callback callback, Playback_status status,
                                               std::shared_ptr<Message_bus> bus, bool manual,
                                               const Settings& settings = {}) {
        std::shared_ptr<Test_writer> writer(new Test_writer(
            settings, make_data_receiver_description("rx", "source", mode), std::move(bus), std::move(callback),
            status, manual));
        writer->listen();
        return writer;
    }
    // Stops while this class's overrides are still in place. Once this destructor is done, a
    // virtual call such as disconnect() would reach only the base class.
    ~Test_writer() override { stop(); }

    using Data_receiver_writer::enqueue;
    using Data_receiver_writer::send_step;

    // Wraps a copy, so the caller's message stays its own. The using-declaration above is needed
    // because this overload would otherwise hide the base class's enqueue().
    void enqueue(const v1::BaseType& message) {
        enqueue(std::make_shared<Data>(std::make_shared<v1::BaseType>(message)));
    }

private:
    Test_writer(const Settings& settings, Data_receiver_description description, std::shared_ptr<Message_bus> bus,
                Callback callback, Playback_status status, bool manual)
        : Data_receiver_writer(settings, std::move(description), std::move(bus), std::move(callback), status),
          manual_(manual) {}

    // For a manual writer the base class's connect() is skipped and the connection still reported
    // as made, so connect_to() succeeds without starting the send runnable.
    bool connect() override { return manual_ || Data_receiver_writer::connect(); }
    void disconnect() override { Data_receiver_writer::disconnect(); }

    const bool manual_;
};

// The source id is enough to tell messages apart, as it is what the consumer records.
v1::BaseType message_from(const std::string& source_id) {
    v1::BaseType message;
    message.set_sourceid(source_id);
    return message;
}

using Consumer = test::Receiver_consumer;

class DataReceiverWriterTest : public testing::Test {
protected:
    // Waits until no bus delivery holds the bus any more. The body runs before the members are
    // destroyed, so the pool is still kept at this point.
    ~DataReceiverWriterTest() override { EXPECT_TRUE(test::release_and_wait(bus)); }

    std::shared_ptr<Test_writer> manual(Data_receiver_mode mode = Data_receiver_mode::live_only,
                                        Playback_status status = Playback_status::live, const Settings& settings = {}) {
        auto writer = Test_writer::create(mode, consumer.callback(), status, bus, true, settings);
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns one.
        EXPECT_TRUE(writer->connect_to("sink"));
        return writer;
    }
    // Takes effect on a bus thread some time after the call, so the tests poll for the gate.
    void state_and_time(Playback_status status) {
        auto message = std::make_shared<Message>(Message_type::state_and_time);
        message->state = {status, Playback_buffering::off, Playback_consumption::off};
        bus->send(message);
    }

    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    std::shared_ptr<Message_bus> bus = std::make_shared<Message_bus>();
    Consumer consumer;
};

TEST_F(DataReceiverWriterTest, KeepsTheNewestThreeAndDeliversOnePerTick) {
    // Declared outside the block, so it is still capturing when the writer's destructor logs its
    // totals.
    const Log_capture log;
    {
        auto writer = manual();
        for (const auto* id : {"1", "2", "3", "4", "5"}) writer->enqueue(message_from(id));
        // The queue holds three. "4" pushes out "1" and "5" pushes out "2", which leaves 3, 4, 5
        // and two skipped.
        EXPECT_EQ(writer->skipped(), 2u);
        // Queueing alone does not count as provided and does not call the callback.
        EXPECT_EQ(writer->provided(), 0u);
        writer->send_step();
        EXPECT_EQ(writer->provided(), 1u);
        // The oldest of the remaining messages goes first.
        EXPECT_EQ(consumer.received(), std::vector<std::string>{"3"});
        writer->send_step();
        writer->send_step();
        writer->send_step();  // empty queue: nothing
        EXPECT_EQ(writer->provided(), 3u);
        EXPECT_EQ(consumer.received(), (std::vector<std::string>{"3", "4", "5"}));
    }
    EXPECT_TRUE(test::logged(log, Severity::Debug, "rx: Destruct receiver for source 'sink': provided = 3, skipped = 2."));
}

TEST_F(DataReceiverWriterTest, GateFollowsThePlaybackStatusByMode) {
    const struct {
        Data_receiver_mode mode;
        bool open_in_live;
        // The two flags give the expected gate state for each mode: live and playback are
        // opposites, and live_only stays open whatever the status.
        bool open_in_playback;
    } cases[] = {
        {Data_receiver_mode::live, true, false},
        {Data_receiver_mode::playback, false, true},
        {Data_receiver_mode::live_only, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Consumer mine;
        // Starts in playback status, so the first check uses the open_in_playback column without
        // any bus message.
        auto writer = Test_writer::create(c.mode, mine.callback(), Playback_status::playback, bus, true);
        ASSERT_TRUE(writer->connect_to("sink"));
        EXPECT_EQ(writer->is_gate_open(), c.open_in_playback);
        // Taken out while closed: provided, not delivered.
        writer->enqueue(message_from("during playback"));
        writer->send_step();
        EXPECT_EQ(writer->provided(), 1u);
        EXPECT_EQ(mine.received().size(), c.open_in_playback ? 1u : 0u);

        const Log_capture log;
        state_and_time(Playback_status::live);
        // For live_only this holds at once, since its gate does not move.
        ASSERT_TRUE(test::eventually([&] { return writer->is_gate_open() == c.open_in_live; }));
        // Only a gate that changes writes a log record. The text is polled because it may follow
        // the change of state.
        if (c.open_in_live != c.open_in_playback) {
            const auto text = std::string("rx: Gate of 'sink' has been ") + (c.open_in_live ? "opened." : "closed.");
            EXPECT_TRUE(test::eventually([&] { return test::logged(log, Severity::Debug, text); }));
        }
        state_and_time(Playback_status::playback);
        ASSERT_TRUE(test::eventually([&] { return writer->is_gate_open() == c.open_in_playback; }));
        // The writer must be gone before the next case, while `mine`, which its callback serves,
        // still exists.
        EXPECT_TRUE(test::release_and_wait(writer));
    }
}

TEST_F(DataReceiverWriterTest, ARefusingCallbackEndsDelivery) {
    consumer.answer = false;
    const Log_capture log;
    {
        auto writer = manual();
        writer->enqueue(message_from("first"));
        writer->enqueue(message_from("second"));
        writer->send_step();
        // The refusal of "first" takes effect within the same step.
        EXPECT_TRUE(writer->is_stopping());
        EXPECT_TRUE(test::logged(log, Severity::Debug, "rx: Stopped sending data from source 'sink'"));
        // "second" is still queued, but a stopping writer takes nothing more out.
        writer->send_step();
        writer->enqueue(message_from("third"));  // dropped, not counted
        writer->send_step();
        EXPECT_EQ(consumer.received(), std::vector<std::string>{"first"});
        EXPECT_EQ(writer->skipped(), 0u);
    }
    // Only "first" was taken out, hence provided = 1. "second" stayed in the queue and counts
    // neither as provided nor as skipped.
    EXPECT_TRUE(test::logged(log, Severity::Debug, "rx: Destruct receiver for source 'sink': provided = 1, skipped = 0."));
}

TEST_F(DataReceiverWriterTest, QueuesEveryDecryptedPart) {
    test::Openssl_envelopes maker;
    const auto key = maker.genrsa_key();
    const auto envelope = maker.envelope(key);
    // Only the first part is built with the envelope that both are encrypted under, so the parts
    // have to be decrypted in order.
    const auto encrypted = test::encrypted_message(
        {test::full_part(envelope, maker.encrypt(envelope, message_from("one").SerializeAsString())),
         test::data_only_part(maker.encrypt(envelope, message_from("two").SerializeAsString()))});
    {
        SCOPED_TRACE("with the key");
        Settings settings;
        settings.put(Settings::path_type("class.tavin::lyr::prs::Message_decryptor.private-key", '.'), key.private_pem);
        auto writer = manual(Data_receiver_mode::live_only, Playback_status::live, settings);
        writer->enqueue(encrypted);
        // One enqueue() of the encrypted message has filled two queue places, so two steps are
        // needed, one for each part.
        writer->send_step();
        writer->send_step();
        EXPECT_EQ(consumer.received(), (std::vector<std::string>{"one", "two"}));
    }
    {
        SCOPED_TRACE("without a key: dropped, set up once");
        Consumer mine;
        auto writer = Test_writer::create(Data_receiver_mode::live_only, mine.callback(), Playback_status::live, bus,
                                          true);
        // Started after connecting, so the error below comes from the first encrypted message. The
        // second one does not repeat it.
        const Log_capture log;
        writer->enqueue(encrypted);
        writer->enqueue(message_from("plain"));
        writer->enqueue(encrypted);
        // "plain" is the only message in the queue; the second step finds it empty.
        writer->send_step();
        writer->send_step();
        EXPECT_EQ(mine.received(), std::vector<std::string>{"plain"});
        // Messages that cannot be decrypted never enter the queue and are not counted as skipped,
        // which is kept for those pushed out by newer ones.
        EXPECT_EQ(writer->skipped(), 0u);
        EXPECT_EQ(log.records(), (std::vector<Log_capture::Record>{{Severity::Error, "rx: No private key provided."}}));
    }
}

// From the callback, on the send runnable's own thread: neither may wait
// for that thread, and the pool may go as soon as the test ends.
TEST_F(DataReceiverWriterTest, TheConsumerMayStopOrDropTheReceiverFromItsCallback) {
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "dropped" : "stopped");
        // Guards `owner` and `target`, which the test fills in only after the writer, and with it
        // the callback, has been created.
        std::mutex mutex;
        std::weak_ptr<Test_writer> target;
        std::shared_ptr<Test_writer> owner;
        std::atomic<int> calls{0};
        auto writer = Test_writer::create(
            Data_receiver_mode::live_only,
            [&](const Data_receiver::Data_ptr&) {
                {
                    // Declared before the lock, so it is destroyed after the lock is released. If
                    // it holds the last owner, the writer's destructor runs without the mutex
                    // held.
                    std::shared_ptr<Test_writer> gone;
                    std::lock_guard lock(mutex);
                    gone = std::move(owner);
                }
                if (!drop)
                    if (const auto self = target.lock()) self->stop();
                ++calls;  // last: the test goes on once it sees the count
                return true;
            },
            Playback_status::live, bus, false);
        const std::weak_ptr<Test_writer> weak = writer;
        {
            std::lock_guard lock(mutex);
            target = weak;
            // Left empty in the "stopped" round, where the callback then releases nothing.
            if (drop) owner = writer;
        }
        ASSERT_TRUE(writer->connect_to("sink"));
        // The pointers above are set before this, so the callback finds them when the send thread
        // calls it.
        writer->enqueue(message_from("one"));
        if (drop) writer.reset();  // the callback lets go of the last owner
        ASSERT_TRUE(test::eventually([&] { return calls.load() == 1; }));
        if (drop) {
            // Polled, because the writer may be held a little longer by its own thread after the
            // callback has counted.
            EXPECT_TRUE(test::eventually([&] { return weak.expired(); }));
            continue;
        }
        EXPECT_TRUE(test::eventually([&] { return writer->is_stopping(); }));
        // Comes after the stop has been seen, so it must never reach the callback.
        writer->enqueue(message_from("two"));
        // An absence cannot be polled for, so the count is watched for a while instead.
        EXPECT_TRUE(test::nothing_within([&] { return calls.load() > 1; }));
        EXPECT_TRUE(test::release_and_wait(writer));
    }
}

// Producer, send runnable and bus threads at once; every message is
// accounted for: delivered ones were provided, the rest skipped or queued.
TEST_F(DataReceiverWriterTest, SendRunnableDeliversWhileProducerAndBusRun) {
    // Live mode, so the status changes below really open and close the gate while messages flow.
    auto writer = Test_writer::create(Data_receiver_mode::live, consumer.callback(), Playback_status::live, bus, false);
    ASSERT_TRUE(writer->connect_to("sink"));
    writer->enqueue(message_from("first"));
    // Makes sure the send runnable is working before the load begins.
    ASSERT_TRUE(test::eventually([&] { return consumer.received().size() == 1; }));

    constexpr int total = 300;
    // Nothing between here and the join may leave the test early: destroying a thread that has not
    // been joined ends the program.
    std::thread producer([&] {
        for (int i = 0; i < total; ++i) {
            writer->enqueue(message_from(std::to_string(i)));
            // The pause spreads the 300 messages over at least 60 ms, so that they overlap with
            // the status changes and the send runnable.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Even rounds close the gate and odd ones open it, so the last round, 19, asks for live.
    for (int i = 0; i < 20; ++i) state_and_time(i % 2 == 0 ? Playback_status::playback : Playback_status::live);
    producer.join();
    state_and_time(Playback_status::live);
    // The extra one is "first". The sum reaches 301 only when the queue has been emptied, as
    // queued messages are in neither count.
    ASSERT_TRUE(test::eventually([&] { return writer->provided() + writer->skipped() == total + 1; }));
    // Stopped before comparing, so no delivery is under way while the numbers are read.
    writer->stop();
    // Not equal in general: a message taken out while the gate is closed is provided but not
    // received.
    EXPECT_LE(consumer.received().size(), writer->provided());
    // The producer is faster than one message per tick, and the queue holds only three, so some
    // must be pushed out.
    EXPECT_GT(writer->skipped(), 0u);
    EXPECT_TRUE(test::release_and_wait(writer));
}

} // namespace
} // namespace tavin::lyr::prs
