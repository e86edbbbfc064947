#include "tavin/ext/bst/asio/serial_port.h"

#include <termios.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/nothing_within.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/run/runnable.h"
#include "tavin/run/runnable_wrapper_with_type.h"

namespace tavin::ext::bst::asio {
namespace {

using namespace std::chrono_literals;
using Port = Serial_port<Serial_read_buffer>;

// What the data signal delivered: the bytes and the largest chunk.
struct Received {
    std::mutex mutex;
    std::string bytes;
    std::size_t largest = 0;

    void add(const std::uint8_t* data, std::size_t length) {
        std::lock_guard lock(mutex);
        bytes.append(reinterpret_cast<const char*>(data), length);
        largest = std::max(largest, length);
    }
    std::string get() {
        std::lock_guard lock(mutex);
        return bytes;
    }
};

// Holds the pool for the test and, at its end, waits until no read
// completion holds a port any more, so that the pool goes on this thread
// and not on one of its own while the process exits.
class SerialPortTest : public ::testing::Test {
protected:
    std::shared_ptr<Port> open(const std::string& device) {
        auto port = std::make_shared<Port>(pool, device, 115200);
        ports_.push_back(port);
        return port;
    }
    void TearDown() override {
        for (const auto& port : ports_) EXPECT_TRUE(test::eventually([&] { return port.expired(); }));
        EXPECT_TRUE(test::owners_at_most(pool, pool_owners_));
    }

    std::shared_ptr<Io_service_context> pool = Io_service_context::instance();

private:
    const long pool_owners_ = pool.use_count();
    std::vector<std::weak_ptr<Port>> ports_;
};

bool has_error(const test::Log_capture& capture) {
    for (const auto& record : capture.records())
        if (record.severity >= log::Severity::Error) return true;
    return false;
}

TEST_F(SerialPortTest, OpensWithTheLineSettings) {
    test::Pty_pair line;
    // Start from settings the port must change.
    termios before{};
    ASSERT_EQ(::tcgetattr(line.slave(), &before), 0);
    ::cfsetspeed(&before, B9600);
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
    before.c_iflag |= IXON | IXOFF;
    ASSERT_EQ(::tcsetattr(line.slave(), TCSANOW, &before), 0);

    auto port = open(line.device());
    termios after{};
    ASSERT_EQ(::tcgetattr(line.slave(), &after), 0);
    EXPECT_EQ(::cfgetispeed(&after), static_cast<speed_t>(B115200));
    EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B115200));
    EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(after.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(after.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_TRUE(port->is_open());
}

TEST_F(SerialPortTest, MissingDeviceThrowsOpen) {
    test::Temp_dir dir;
    try {
        Port port(pool, (dir / "ttyNone").string(), 115200);
        FAIL() << "opened a missing device";
    } catch (const boost::system::system_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("open", 0), 0u) << e.what();
    }
    EXPECT_THROW(Port(nullptr, "/dev/null", 115200), Invalid_pointer);
}

// Reads arrive in chunks of at most 255 bytes through the runnable; while
// stopped nothing is delivered and nothing is reported as an error; a new
// start reads again.
TEST_F(SerialPortTest, ReadsInChunksUntilStoppedAndAgainWhenRestarted) {
    test::Log_capture capture;
    test::Pty_pair line;
    auto port = open(line.device());
    Received received;
    Scoped_connection connection = port->data_signal().connect(
        [&](const std::uint8_t* data, std::size_t length) { received.add(data, length); });
    run::Runnable_wrapper_with_type<Port, run::Runnable::non_blocking> runnable(port);
    EXPECT_EQ(runnable.type(), run::Runnable::non_blocking);
    runnable.run();

    std::string sent(600, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
    line.write(sent);
    ASSERT_TRUE(test::eventually([&] { return received.get().size() >= sent.size(); }));
    EXPECT_EQ(received.get(), sent);
    EXPECT_LE(received.largest, 255u);

    runnable.stop();
    line.write("dropped");
    ASSERT_TRUE(test::eventually([&] { return !port->reading(); }));
    EXPECT_TRUE(test::nothing_within([&] { return received.get() != sent; }));

    // What came while stopped was dropped by the read outstanding at the
    // stop, or waited in the driver when none was.
    runnable.run();
    line.write("again");
    ASSERT_TRUE(test::eventually([&] { return received.get().ends_with("again"); }));
    const std::string tail = received.get().substr(sent.size());
    EXPECT_TRUE(tail == "again" || tail == "droppedagain") << tail;
    runnable.stop();
    port.reset();
    EXPECT_FALSE(has_error(capture));
}

// A port opened through a link to a line that the test can hang up and
// replace.
class SerialPortLinkTest : public SerialPortTest {
protected:
    std::shared_ptr<Port> open_port(std::chrono::milliseconds reopen_interval) {
        std::filesystem::create_symlink(line->device(), link);
        auto port = open(link.string());
        port->set_reopen_interval(reopen_interval);
        return port;
    }

    test::Log_capture capture;
    test::Temp_dir dir;
    const std::filesystem::path link = dir / "ttyLink";
    std::unique_ptr<test::Pty_pair> line = std::make_unique<test::Pty_pair>();
};

// The line hangs up: the read error is logged, the device is closed and
// opened again by name once it is back.
TEST_F(SerialPortLinkTest, ReopensTheDeviceAfterAReadError) {
    auto port = open_port(50ms);
    Received received;
    Scoped_connection connection = port->data_signal().connect(
        [&](const std::uint8_t* data, std::size_t length) { received.add(data, length); });
    port->start_reading();
    line->write("one");
    ASSERT_TRUE(test::eventually([&] { return received.get() == "one"; }));

    line.reset();
    ASSERT_TRUE(test::eventually([&] {
        for (const auto& record : capture.records())
            if (record.severity == log::Severity::Error &&
                record.text.rfind("tavin::ext::bst::asio::Async_serial_buffer::read: error with value \"", 0) == 0)
                return true;
        return false;
    }));
    ASSERT_TRUE(test::eventually([&] { return !port->is_open(); }));

    test::Pty_pair second;
    std::filesystem::remove(link);
    std::filesystem::create_symlink(second.device(), link);
    ASSERT_TRUE(test::eventually([&] { return port->is_open(); }));
    second.write("two");
    ASSERT_TRUE(test::eventually([&] { return received.get() == "onetwo"; }));
    // Writes go through the reopened device too.
    const std::uint8_t answer[] = {'o', 'k'};
    EXPECT_EQ(port->write_some(answer, 2, std::chrono::steady_clock::now() + 5s), 2u);
    EXPECT_EQ(second.read(2), "ok");
}

TEST_F(SerialPortLinkTest, StopDuringReopenEndsTheAttempts) {
    auto port = open_port(20ms);
    port->start_reading();
    line.reset();
    std::filesystem::remove(link);
    ASSERT_TRUE(test::eventually([&] { return !port->is_open(); }));
    // Attempts fail (one every 20 ms) before the stop.
    const auto reopen_failed = [&] {
        for (const auto& text : capture.texts())
            if (text.find("could not reopen") != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(test::eventually(reopen_failed));
    port->stop_reading();
    // An attempt under way may still log; then nothing more comes.
    bool quiet = false;
    for (int attempt = 0; attempt < 10 && !quiet; ++attempt) {
        const auto count = capture.records().size();
        quiet = test::nothing_within([&] { return capture.records().size() != count; });
    }
    EXPECT_TRUE(quiet) << "attempts go on after the stop";
    // Repeated failures to reopen are folded into few lines.
    std::size_t reopen_lines = 0;
    for (const auto& text : capture.texts())
        if (text.find("could not reopen") != std::string::npos) ++reopen_lines;
    EXPECT_EQ(reopen_lines, 1u);
}

TEST_F(SerialPortTest, WriteSomeReachesThePeer) {
    test::Pty_pair line;
    auto port = open(line.device());
    const std::string text = "hello over the line";
    std::size_t written = 0;
    while (written < text.size())
        written += port->write_some(reinterpret_cast<const std::uint8_t*>(text.data()) + written,
                                    text.size() - written, std::chrono::steady_clock::now() + 5s);
    EXPECT_EQ(line.read(text.size()), text);
}

// A peer that stops reading fills the line: the write gives up at its
// deadline instead of blocking for good, and the port still reads.
TEST_F(SerialPortTest, WriteSomeGivesUpAtItsDeadlineWhenThePeerStopsReading) {
    test::Pty_pair line;
    auto port = open(line.device());
    const std::vector<std::uint8_t> chunk(4096, 'x');
    std::size_t taken = 0;
    bool timed_out = false;
    const auto started = std::chrono::steady_clock::now();
    // Bounded: a pseudo-terminal holds some kilobytes at most.
    for (int i = 0; i < 10000 && !timed_out; ++i) {
        try {
            taken += port->write_some(chunk.data(), chunk.size(), std::chrono::steady_clock::now() + 200ms);
        } catch (const boost::system::system_error& error) {
            EXPECT_EQ(error.code(), boost::asio::error::timed_out);
            timed_out = true;
        }
    }
    EXPECT_TRUE(timed_out);
    EXPECT_GT(taken, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    std::promise<std::string> received;
    auto future = received.get_future();
    const auto connection = port->data_signal().connect([&](const std::uint8_t* data, std::size_t length) {
        received.set_value(std::string(reinterpret_cast<const char*>(data), length));
    });
    port->start_reading();
    line.write("z");
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(future.get(), "z");
    port->stop_reading();
}

} // namespace
} // namespace tavin::ext::bst::asio
