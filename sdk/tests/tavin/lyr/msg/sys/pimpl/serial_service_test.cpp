// The serial service over a pseudo-terminal. Its processor is not bridged,
// so every request comes straight back as its answer: what is tested here is
// the road from the line to the processor and back.

#include "tavin/lyr/msg/sys/pimpl/serial_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>

#include "support/child_process.h"
#include "support/eventually.h"
#include "support/hex.h"
#include "support/log_capture.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/lyr/msg/sys/pimpl/serial_processor_node.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/ptc/tvs/hdlc_transcoder.h"
#include "tavin/run/runnable.h"

namespace tavin::lyr::msg::sys::pimpl {
namespace {

using namespace std::chrono_literals;
namespace pb = tavin::pb::controlmessages::v1;

std::string ping(int id) {
    pb::MessageBase message;
    message.mutable_request()->set_id(id);
    message.mutable_request()->set_type(pb::PING);
    return message.SerializeAsString();
}

// Frames with address 0, and the frames and errors in received bytes.
struct Framing {
    ptc::tvs::Hdlc_transcoder transcoder;
    std::string frame;
    std::vector<std::pair<int, std::string>> decoded;
    int errors = 0;
    Scoped_connection a = transcoder.encoded_signal().connect(
        [this](const std::uint8_t* data, std::uint32_t n) { frame.assign(reinterpret_cast<const char*>(data), n); });
    Scoped_connection b = transcoder.decoded_signal().connect([this](std::uint8_t address, const std::uint8_t* data,
                                                                     std::uint32_t n) {
        decoded.emplace_back(address, std::string(reinterpret_cast<const char*>(data), n));
    });
    Scoped_connection c = transcoder.error_signal().connect([this](ptc::tvs::Hdlc_transcoder::Error) { ++errors; });

    std::string encode(const std::string& body) {
        transcoder.encode(0, reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
        return frame;
    }
    void decode(const std::string& bytes) {
        transcoder.decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
};

// Records above Debug (the pool logs its threads at Debug).
std::vector<test::Log_capture::Record> reported(const test::Log_capture& capture) {
    auto records = capture.records();
    std::erase_if(records, [](const auto& record) { return record.severity == log::Severity::Debug; });
    return records;
}

class SerialServiceTest : public ::testing::Test {
protected:
    void start(const std::string& device) {
        service->com_service_option.value = device;
        service->com_service_option.is_set = true;
        runnable = service->set_up(processor, pool);
        if (runnable) runnable->run();
    }
    // Waits until no read completion holds the port any more, so that the
    // pool goes on this thread and not on one of its own.
    void TearDown() override {
        if (runnable) runnable->stop();
        const std::weak_ptr<Serial_service::Port> port = service->port();
        runnable.reset();
        service.reset();
        EXPECT_TRUE(test::eventually([&] { return port.expired(); }));
        EXPECT_TRUE(test::owners_at_most(pool, pool_owners));
    }
    // Reads answer frames until `count` came or nothing more comes.
    std::vector<std::pair<int, std::string>> answers(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (framing.decoded.size() < count && std::chrono::steady_clock::now() < deadline)
            framing.decode(line.read(1, 100ms));
        return framing.decoded;
    }

    std::shared_ptr<ext::bst::asio::Io_service_context> pool = ext::bst::asio::Io_service_context::instance();
    const long pool_owners = pool.use_count();
    test::Log_capture capture;
    test::Pty_pair line;
    Framing framing;
    std::shared_ptr<Serial_processor_node> processor = std::make_shared<Serial_processor_node>();
    std::unique_ptr<Serial_service> service = std::make_unique<Serial_service>();
    std::shared_ptr<run::Runnable> runnable;
};

TEST_F(SerialServiceTest, AnswersRequestsOfOneChunkInOrderWithAddressZero) {
    start(line.device());
    ASSERT_TRUE(runnable);
    EXPECT_EQ(runnable->type(), run::Runnable::non_blocking);
    line.write(framing.encode(ping(1)) + framing.encode(ping(2)));
    const auto got = answers(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(0, ping(1)));
    EXPECT_EQ(got[1], std::make_pair(0, ping(2)));
    EXPECT_EQ(framing.errors, 0);
}

TEST_F(SerialServiceTest, EmptyBodyIsAnEmptyMessage) {
    start(line.device());
    line.write(test::hex_bytes("7E 00 10 C6 1F 7E"));
    EXPECT_EQ(test::to_hex(line.read(6)), "7E 00 10 C6 1F 7E");
}

TEST_F(SerialServiceTest, UnparsableOrDamagedFramesGetNoAnswer) {
    start(line.device());
    // A request without its Type, then a frame with a byte changed.
    std::string damaged = framing.encode(ping(4));
    damaged[4] ^= 0x01;
    line.write(framing.encode(test::hex_bytes("0A 02 08 01")) + damaged);
    ASSERT_TRUE(test::eventually([&] {
        return test::logged(capture, log::Severity::Error, "Serial-Service HDLC could not decode message");
    }));
    EXPECT_TRUE(test::logged(capture, log::Severity::Error, "Serial-Service Could not Control_message_safe."));
    EXPECT_EQ(line.read_until_quiet(), "");
    // The link goes on.
    line.write(framing.encode(ping(5)));
    ASSERT_EQ(answers(1).size(), 1u);
    EXPECT_EQ(framing.decoded[0].second, ping(5));
}

TEST_F(SerialServiceTest, OpenFailureIsLoggedAndLeavesNoPort) {
    test::Temp_dir dir;
    start((dir / "ttyMissing").string());
    EXPECT_FALSE(runnable);
    EXPECT_FALSE(service->port());
    const auto records = reported(capture);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].severity, log::Severity::Error);
    EXPECT_EQ(records[0].text.rfind("Serial-Service init::open", 0), 0u) << records[0].text;
}

TEST_F(SerialServiceTest, WithoutTheOptionNothingIsOpened) {
    EXPECT_FALSE(service->set_up(processor, pool));
    EXPECT_FALSE(service->port());
    EXPECT_TRUE(reported(capture).empty());
}

// A body that frames to exactly 600 bytes: a request padded with an unknown
// field, which the answer keeps.
std::string body_of_frame(Framing& framing, std::size_t frame_size) {
    for (std::size_t pad = 500; pad < 600; ++pad) {
        std::string body = ping(9) + "\x7A";
        std::size_t n = pad;
        do {
            body += static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
            n >>= 7;
        } while (n);
        body += std::string(pad, 'A');
        if (framing.encode(body).size() == frame_size) return body;
    }
    return {};
}

// Every piece of the frame in one write: 256, 256 and 88 bytes, as the
// system calls show.
TEST_F(SerialServiceTest, WritesA600ByteFrameIn256BytePieces) {
    start(line.device());
    const std::string body = body_of_frame(framing, 600);
    ASSERT_FALSE(body.empty());
    test::Temp_dir dir;
    const auto trace = dir / "trace";
    test::Child_process strace("/usr/bin/strace", {"-f", "-qq", "-y", "-e", "trace=write,writev", "-e", "signal=none",
                                                   "-o", trace.string(), "-p", std::to_string(::getpid())});
    // strace attaches the threads one after the other: wait for all.
    ASSERT_TRUE(test::eventually([] {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream status(task.path() / "status");
            bool traced = false;
            for (std::string text; std::getline(status, text);)
                if (text.rfind("TracerPid:", 0) == 0) traced = std::stoi(text.substr(10)) != 0;
            if (!traced) return false;
        }
        return true;
    }));
    line.write(framing.encode(body));
    const std::string answer = line.read(600);
    // strace detaches and ends on SIGTERM.
    strace.send_signal(SIGTERM);
    strace.wait();
    EXPECT_EQ(answer, framing.encode(body));

    std::ifstream file(trace);
    // Any descriptor of the device (the port writes through one of its
    // own), shown with its path.
    const std::regex call(".*write\\(\\d+<" + line.device() + ">, .*\\) = (\\d+)");
    std::vector<int> sizes;
    for (std::string text; std::getline(file, text);) {
        std::smatch match;
        if (std::regex_match(text, match, call)) sizes.push_back(std::stoi(match[1]));
    }
    EXPECT_EQ(sizes, (std::vector<int>{256, 256, 88}));
}

// A peer that sends requests and stops reading fills the line: an answer
// the device does not take within the deadline is dropped and logged, and
// the service goes on reading and answering once the peer reads again.
TEST_F(SerialServiceTest, AnAnswerThePeerDoesNotTakeInTimeIsDroppedAndServingGoesOn) {
    start(line.device());
    const std::string request = framing.encode(body_of_frame(framing, 600));
    ASSERT_EQ(request.size(), 600u);
    const std::string dropped = "Serial-Service answer dropped: the device took no more of it within 4000 ms.";
    // Requests, never blocking this side, until the service reports the
    // answer it dropped: the answers this peer does not read fill the line.
    const int flags = ::fcntl(line.master(), F_GETFL);
    ASSERT_EQ(::fcntl(line.master(), F_SETFL, flags | O_NONBLOCK), 0);
    const auto until = std::chrono::steady_clock::now() + 30s;
    bool told = false;
    while (!told && std::chrono::steady_clock::now() < until) {
        if (::write(line.master(), request.data(), request.size()) <= 0) {
            // The line is full: wait for room (or the next look at the log).
            pollfd room{line.master(), POLLOUT, 0};
            ::poll(&room, 1, 100);
        }
        told = test::logged(capture, log::Severity::Warning, dropped);
    }
    ASSERT_EQ(::fcntl(line.master(), F_SETFL, flags), 0);
    ASSERT_TRUE(told);
    const auto started = std::chrono::steady_clock::now();
    line.read_until_quiet(1s);
    line.write(framing.encode(ping(77)));
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        framing.decode(line.read(1, 100ms));
        answered = !framing.decoded.empty() && framing.decoded.back().second == ping(77);
    }
    EXPECT_TRUE(answered);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
}

} // namespace
} // namespace tavin::lyr::msg::sys::pimpl
