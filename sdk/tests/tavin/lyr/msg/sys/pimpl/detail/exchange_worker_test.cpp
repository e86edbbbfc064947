#include "tavin/lyr/msg/sys/pimpl/detail/exchange_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/eventually.h"
#include "support/gate.h"
#include "support/thread_waits.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::lyr::msg::sys::pimpl::detail {
namespace {

using namespace std::chrono_literals;

Message_ptr message_with_id(int id) {
    auto base = std::make_shared<pb::controlmessages::v1::MessageBase>();
    base->mutable_request()->set_id(id);
    return std::make_shared<Message>(std::make_shared<Control_message_holder>(std::move(base)));
}

// Records what the worker ran and on which thread; the message with the
// held Id waits at the gate.
struct Recorder {
    std::mutex mutex;
    std::vector<int> ids;
    std::vector<std::thread::id> threads;
    std::atomic<pid_t> kernel_id{0};  // of the latest thread that handled one
    test::Gate gate;
    int held = 0;

    void handle(const Message_ptr& message) {
        const int id = message->message->read()->request().id();
        if (id == held) gate.pass();
        kernel_id = test::this_thread_id();
        std::lock_guard lock(mutex);
        ids.push_back(id);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<int> seen() {
        std::lock_guard lock(mutex);
        return ids;
    }
};

// A worker whose first exchange (Id 1) is held at the gate while
// `count` messages in all were pushed: each push returned meanwhile.
class ExchangeWorkerTest : public ::testing::Test {
protected:
    void push_holding_the_first(int count) {
        recorder.held = 1;
        for (int id = 1; id <= count; ++id) EXPECT_EQ(worker.push(message_with_id(id)), Exchange_worker::Push_result::queued);
        ASSERT_TRUE(recorder.gate.wait_inside(1));
    }

    Recorder recorder;
    Exchange_worker worker{[this](const Message_ptr& message) { recorder.handle(message); }};
};

TEST_F(ExchangeWorkerTest, RunsOneAtATimeInPushOrderOffThePushersThread) {
    push_holding_the_first(4);
    EXPECT_TRUE(recorder.seen().empty());
    recorder.gate.open();
    ASSERT_TRUE(test::eventually([&] { return recorder.seen().size() == 4; }));
    EXPECT_EQ(recorder.seen(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(recorder.gate.max_inside(), 1);
    for (const auto& thread : recorder.threads) EXPECT_NE(thread, std::this_thread::get_id());
    // Asleep (no spin left), a push still wakes it.
    EXPECT_TRUE(test::waits_on_futex(recorder.kernel_id.load())) << "the worker went to sleep";
    EXPECT_EQ(worker.push(message_with_id(5)), Exchange_worker::Push_result::queued);
    EXPECT_TRUE(test::eventually([&] { return recorder.seen().size() == 5; }));
}

TEST_F(ExchangeWorkerTest, StopWaitsForTheExchangeUnderWayAndDropsTheWaitingOnes) {
    push_holding_the_first(3);
    auto stopped = std::async(std::launch::async, [&] { worker.stop(); });
    EXPECT_EQ(stopped.wait_for(50ms), std::future_status::timeout) << "stopped before the exchange ended";
    recorder.gate.open();
    ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(recorder.seen(), std::vector<int>{1});
    EXPECT_EQ(worker.push(message_with_id(4)), Exchange_worker::Push_result::stopped);
    worker.stop();  // again: nothing left to do
}

// Against a peer that does not answer the queue stays bounded: one waiting
// PING and one waiting statistics request at most, and a limit on the rest.
TEST(ExchangeWorker, CoalescesPeriodicRequestsAndBoundsTheRest) {
    using Result = Exchange_worker::Push_result;
    using Kind = Exchange_worker::Coalescing;
    Recorder recorder;
    recorder.held = 1;
    Exchange_worker worker([&](const Message_ptr& message) { recorder.handle(message); }, 50us, 3);
    ASSERT_EQ(worker.push(message_with_id(1)), Result::queued);
    ASSERT_TRUE(recorder.gate.wait_inside(1));  // the exchange under way does not count
    const struct {
        int id;
        Kind kind;
        Result expected;
    } cases[] = {
        {2, Kind::ping, Result::queued},       {3, Kind::ping, Result::coalesced},
        {4, Kind::statistics, Result::queued}, {5, Kind::statistics, Result::coalesced},
        {6, Kind::none, Result::queued},       {7, Kind::none, Result::queued},
        {8, Kind::none, Result::queued},       {9, Kind::none, Result::full},
        {10, Kind::ping, Result::coalesced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(worker.push(message_with_id(c.id), c.kind), c.expected);
    }
    EXPECT_EQ(worker.waiting(), 5u);
    recorder.gate.open();
    ASSERT_TRUE(test::eventually([&] { return recorder.seen().size() == 6; }));
    EXPECT_EQ(recorder.seen(), (std::vector<int>{1, 2, 4, 6, 7, 8}));
    // Taken ones free their room.
    EXPECT_EQ(worker.push(message_with_id(11), Kind::ping), Result::queued);
    EXPECT_EQ(worker.push(message_with_id(12)), Result::queued);
    EXPECT_TRUE(test::eventually([&] { return recorder.seen().size() == 8; }));
}

} // namespace
} // namespace tavin::lyr::msg::sys::pimpl::detail
