// The three delivery schedulers of the message bus, each on the thread it
// promises, and the executor scheduler's back-pressure.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "tavin/util/bus/boost_asio_io_service_message_scheduler.h"
#include "tavin/util/bus/dummy_statistics_computer.h"
#include "tavin/util/bus/executor_message_scheduler.h"
#include "tavin/util/bus/message_bus.h"
#include "tavin/util/bus/simple_node_id_provider.h"
#include "tavin/util/bus/synchronous_message_scheduler.h"

namespace {

using namespace std::chrono_literals;
using namespace tavin::util::bus;

using Message = std::shared_ptr<const int>;
struct Same_type {
    int operator()(const Message&) const { return 0; }
};

template <typename Scheduler>
using Bus = Message_bus<Message, int, Same_type, Simple_node_id_provider, Dummy_statistics_computer, Scheduler>;

// Counts deliveries and remembers the threads they ran on; waits are bounded.
class Deliveries {
public:
    void add() {
        std::lock_guard lock(mutex_);  // notify under the lock: the waiter may destroy us next
        threads_.insert(std::this_thread::get_id());
        ++count_;
        condition_.notify_all();
    }
    bool wait_for(int count) {
        std::unique_lock lock(mutex_);
        return condition_.wait_for(lock, 20s, [&] { return count_ >= count; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    std::set<std::thread::id> threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    int count_ = 0;
    std::set<std::thread::id> threads_;
};

template <typename Scheduler>
class MessageBusScheduler : public testing::Test {};

using Schedulers =
    testing::Types<Synchronous_message_scheduler, Boost_asio_io_service_message_scheduler, Executor_message_scheduler>;
TYPED_TEST_SUITE(MessageBusScheduler, Schedulers);

TYPED_TEST(MessageBusScheduler, DeliversToEveryReceiverOnThePromisedThread) {
    Deliveries deliveries;
    Bus<TypeParam> bus;  // destroyed first: its scheduler finishes with the receivers
    std::vector<Receiver_node_handle> handles;
    for (int i = 0; i < 3; ++i) {
        handles.push_back(bus.add_receiver_node([&](const Message&) { deliveries.add(); }, i % 2));
        bus.add_receiver(handles.back().node_id(), {0});
    }
    constexpr int sends = 20;
    for (int i = 0; i < sends; ++i) EXPECT_EQ(bus.send(std::make_shared<const int>(i), Node_id(i)), 3u);  // one sender each: no back-pressure
    const bool synchronous = std::is_same_v<TypeParam, Synchronous_message_scheduler>;
    if (synchronous) {
        EXPECT_EQ(deliveries.count(), 3 * sends);  // before send returned
    }
    ASSERT_TRUE(deliveries.wait_for(3 * sends));
    const auto threads = deliveries.threads();
    if (synchronous) {
        EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    } else {
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    }
}

// A receiver of the immediate kind runs in the sender's thread before the
// send returns, by type and by node id, whatever the scheduler does with
// the others.
TYPED_TEST(MessageBusScheduler, RunsImmediateReceiversInTheSendersThreadBeforeSendReturns) {
    Deliveries immediate;
    Deliveries pooled;
    Bus<TypeParam> bus;  // destroyed first: its scheduler finishes with the receivers
    auto immediate_node = bus.add_receiver_node([&](const Message&) { immediate.add(); }, immediate_kind);
    auto pooled_node = bus.add_receiver_node([&](const Message&) { pooled.add(); }, parallel_kind);
    bus.add_receiver(immediate_node.node_id(), {0});
    bus.add_receiver(pooled_node.node_id(), {0});
    constexpr int sends = 20;
    for (int i = 0; i < sends; ++i) {
        EXPECT_EQ(bus.send(std::make_shared<const int>(i), Node_id(i)), 2u);
        EXPECT_EQ(immediate.count(), i + 1);
    }
    EXPECT_TRUE(bus.send_to_node(immediate_node.node_id(), std::make_shared<const int>(0), Node_id(sends)));
    EXPECT_EQ(immediate.count(), sends + 1);
    EXPECT_EQ(immediate.threads(), std::set<std::thread::id>{std::this_thread::get_id()});
    ASSERT_TRUE(pooled.wait_for(sends));
}

TEST(ExecutorMessageScheduler, RefusesTheEleventhWaitingDeliveryOfOneSenderAndReportsIt) {
    tavin::test::Log_capture log;
    std::mutex gate_mutex;
    std::condition_variable gate_condition;
    bool open = false;
    Deliveries started;
    Deliveries other_deliveries;
    Bus<Executor_message_scheduler> bus;  // destroyed first: its workers finish with the gate
    auto blocking = bus.add_receiver_node(
        [&](const Message&) {
            started.add();
            std::unique_lock lock(gate_mutex);
            gate_condition.wait_for(lock, 20s, [&] { return open; });
        },
        0);
    auto other = bus.add_receiver_node([&](const Message&) { other_deliveries.add(); }, 0);

    constexpr Node_id sender = 100;
    const auto message = std::make_shared<const int>(1);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(bus.send_keyed(sender, blocking.node_id(), message));
    ASSERT_TRUE(started.wait_for(5));  // every worker busy; running deliveries do not count
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(bus.send_keyed(sender, blocking.node_id(), message)) << i;
    EXPECT_FALSE(bus.send_keyed(sender, other.node_id(), message));
    EXPECT_FALSE(bus.send_to_node(other.node_id(), message, sender));
    EXPECT_TRUE(bus.send_keyed(sender + 1, other.node_id(), message));
    EXPECT_EQ(bus.scheduler().dropped_deliveries(), 2u);
    {
        std::lock_guard lock(gate_mutex);
        open = true;
    }
    gate_condition.notify_all();
    ASSERT_TRUE(started.wait_for(15));
    ASSERT_TRUE(other_deliveries.wait_for(1));

    int warnings = 0;
    for (const auto& record : log.records())
        if (record.severity == tavin::log::Severity::Warning &&
            record.text.find("Executor: delivery from sender 100 dropped") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1);  // the second drop is folded by the rate limiter
}

// Four producer threads feed a sequential stage, which forwards from its
// workers to a second sequential stage, while concurrent deliveries keep
// the other workers busy. Refused sends are retried, so nothing is lost:
// each stage runs one delivery at a time and sees every producer's
// messages in the order that producer sent them.
TEST(ExecutorMessageScheduler, KeepsEachSendersOrderForASequentialReceiverUnderLoad) {
    constexpr int producers = 4;
    constexpr int per_producer = 400;
    struct Stage {
        std::atomic<int> in_flight{0};
        std::atomic<bool> overlapped{false};
        std::vector<int> last_seen = std::vector<int>(producers, -1);
        std::atomic<int> out_of_order{0};
        Deliveries done;

        void receive(int value) {
            if (in_flight.fetch_add(1) != 0) overlapped = true;
            int& last = last_seen[value / per_producer];  // only one delivery at a time touches it
            if (value % per_producer != last + 1) ++out_of_order;
            last = value % per_producer;
            in_flight.fetch_sub(1);
        }
    };
    Stage first;
    Stage second;
    Deliveries noise;
    Bus<Executor_message_scheduler> bus;  // destroyed first: its workers finish with the stages
    const auto send_until_taken = [&bus](Node_id sender, Node_id receiver, const Message& message) {
        for (int tries = 0; !bus.send_keyed(sender, receiver, message); ++tries) {
            if (tries > 2'000'000) return false;
            std::this_thread::yield();
        }
        return true;
    };
    auto second_node = bus.add_receiver_node(
        [&](const Message& message) {
            second.receive(*message);
            second.done.add();
        },
        1);
    constexpr Node_id first_sender = 50;
    auto first_node = bus.add_receiver_node(
        [&](const Message& message) {
            first.receive(*message);
            EXPECT_TRUE(send_until_taken(first_sender, second_node.node_id(), message));
            first.done.add();
        },
        1);
    auto concurrent = bus.add_receiver_node(
        [&](const Message&) {
            std::this_thread::sleep_for(20us);
            noise.add();
        },
        0);

    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < per_producer; ++i) {
                const auto message = std::make_shared<const int>(p * per_producer + i);
                EXPECT_TRUE(send_until_taken(Node_id(p), first_node.node_id(), message));
                bus.send_keyed(Node_id(100 + p), concurrent.node_id(), message);  // dropped under load: fine
            }
        });
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(first.done.wait_for(producers * per_producer));
    ASSERT_TRUE(second.done.wait_for(producers * per_producer));
    for (const Stage* stage : {&first, &second}) {
        EXPECT_FALSE(stage->overlapped);
        EXPECT_EQ(stage->out_of_order.load(), 0);
        EXPECT_EQ(stage->last_seen, std::vector<int>(producers, per_producer - 1));
    }
}

} // namespace
