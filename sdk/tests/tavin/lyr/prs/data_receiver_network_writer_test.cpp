#include "tavin/lyr/prs/data_receiver_network_writer.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "receiver_consumer.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/free_port.h"
#include "support/log_capture.h"
#include "support/pool_keeper.h"

namespace tavin::lyr::prs {
namespace {

using test::Log_capture;
using Severity = log::Severity;
using Consumer = test::Receiver_consumer;
using Clock = std::chrono::steady_clock;

// The Python network writer on a free loopback port, publishing "warm"
// until told to send.
class Writer_peer {
public:
    Writer_peer()
        : child_(test::debian_python(), {std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/lyr/prs/network_writer_peer.py",
                                         std::string(TAVIN_BINARY_DIR) + "/gen/python"}) {
        const auto ready = child_.read_line().value_or("");
        if (ready.rfind("ready ", 0) != 0) throw std::runtime_error("the writer peer did not start");
        endpoint_ = ready.substr(6);
    }
    const std::string& endpoint() const noexcept { return endpoint_; }
    ~Writer_peer() {
        child_.write_line("quit");
        child_.wait();
    }
    // Publishes SourceIds "0".."count-1" at the rate; whether all went out.
    bool send(int hz, int count, bool garbage) {
        child_.write_line("send " + std::to_string(hz) + " " + std::to_string(count) + (garbage ? " 1" : " 0"));
        return child_.read_line(std::chrono::seconds(30)) == "sent";
    }

private:
    test::Child_process child_;
    std::string endpoint_;
};

std::vector<std::string> numbered(const std::vector<std::string>& ids) {
    std::vector<std::string> result;
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(result), [](const auto& id) { return id != "warm"; });
    return result;
}

class DataReceiverNetworkWriterTest : public testing::Test {
protected:
    ~DataReceiverNetworkWriterTest() override { EXPECT_TRUE(test::release_and_wait(bus)); }

    std::shared_ptr<Data_receiver_network_writer> make(const std::string& url) {
        return Data_receiver_network_writer::create(
            {}, make_data_receiver_description("rx", "source", Data_receiver_mode::live_only), bus,
            consumer.callback(), Playback_status::live, url);
    }
    // Connected and past ZeroMQ's join: a "warm" message came through.
    std::shared_ptr<Data_receiver_network_writer> joined(const std::string& url) {
        auto receiver = make(url);
        EXPECT_TRUE(receiver->connect_to("writer"));
        EXPECT_TRUE(test::eventually([&] { return !consumer.received().empty(); }));
        return receiver;
    }

    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    std::shared_ptr<Message_bus> bus = std::make_shared<Message_bus>();
    Consumer consumer;
};

TEST_F(DataReceiverNetworkWriterTest, AtTwentyFiveHertzEveryFrameArrivesAndGarbageIsDropped) {
    Writer_peer peer;
    auto receiver = joined(peer.endpoint());
    const auto skipped_before = receiver->skipped();
    ASSERT_TRUE(peer.send(25, 25, true));
    // Every frame is delivered, in order; a machine too loaded to send
    // within three frames' time may skip some, and each is counted (as may
    // be a "warm" frame still queued when the numbered ones began).
    const auto accounted = [&] {
        return numbered(consumer.received()).size() + (receiver->skipped() - skipped_before);
    };
    // The newest frame is never the one skipped: the last counts once it
    // came (a "warm" frame counted as skipped could make the sum whole
    // while it was still on its way).
    EXPECT_TRUE(test::eventually([&] {
        const auto so_far = numbered(consumer.received());
        return !so_far.empty() && so_far.back() == "24";
    }));
    EXPECT_GE(accounted(), 25u);
    const auto delivered = numbered(consumer.received());
    ASSERT_FALSE(delivered.empty());
    for (std::size_t i = 1; i < delivered.size(); ++i) EXPECT_LT(std::stoi(delivered[i - 1]), std::stoi(delivered[i]));
    EXPECT_EQ(delivered.back(), "24");
    EXPECT_TRUE(test::release_and_wait(receiver));
}

TEST_F(DataReceiverNetworkWriterTest, AtTwoHundredHertzAtMostFiftyASecondAreDelivered) {
    Writer_peer peer;
    auto receiver = joined(peer.endpoint());
    const auto provided_before = receiver->provided();
    const auto skipped_before = receiver->skipped();
    const auto start = Clock::now();
    ASSERT_TRUE(peer.send(200, 200, false));
    // Every frame is delivered, skipped, or one of the three the queue
    // holds, once the receiver has read them all: on a loaded machine some
    // are still on their way when the peer has sent the last.
    const auto accounted = [&] {
        return (receiver->provided() - provided_before) + (receiver->skipped() - skipped_before);
    };
    EXPECT_TRUE(test::eventually([&] { return accounted() >= 200 - 3; }));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    receiver->stop();
    const auto delivered = numbered(consumer.received()).size();
    // One per 20 ms tick, plus the three still queued when the writer ended.
    EXPECT_LE(delivered, static_cast<std::size_t>(50 * seconds) + 4);
    EXPECT_GT(delivered, 0u);
    EXPECT_TRUE(test::release_and_wait(receiver));
}

TEST_F(DataReceiverNetworkWriterTest, AnUnservedUrlConnectsAndDisconnectsWithinAPoll) {
    auto receiver = make(test::unserved_tcp_endpoint());
    const Log_capture log;
    ASSERT_TRUE(receiver->connect_to("writer"));
    EXPECT_TRUE(test::logged(log, Severity::Debug, "rx: Connect to network writer 'writer'."));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    receiver->stop();
    // Half a second of poll, with room for a loaded machine.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_TRUE(consumer.received().empty());
    EXPECT_TRUE(test::logged(log, Severity::Debug, "rx: Disconnect from network writer 'writer'"));
}

TEST_F(DataReceiverNetworkWriterTest, NeverConnectedItDisconnectsSilently) {
    const Log_capture log;
    {
        auto receiver = make(test::unserved_tcp_endpoint());
        EXPECT_TRUE(test::release_and_wait(receiver));
    }
    for (const auto& text : log.texts()) EXPECT_EQ(text.find("Disconnect from"), std::string::npos) << text;
}

} // namespace
} // namespace tavin::lyr::prs
