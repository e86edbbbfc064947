// Bytes on the serial control link. The HDLC decoder gets them whole and
// in pieces of sizes the first byte chooses: both must yield the same
// frames and the same damage, since bytes are scanned once however they
// are split. Every frame then goes to the serial server over a real
// pseudo-terminal, as its port would deliver it; its answer must come back
// on the line as one frame holding a whole message.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/fuzz_check.h"
#include "support/server_fixture.h"
#include "tavin/core/signal.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/lyr/msg/sys/pimpl/serial_processor_node.h"
#include "tavin/lyr/msg/sys/pimpl/serial_service.h"
#include "tavin/msg/zmq/safe_transcoder.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/ptc/tvs/hdlc_transcoder.h"

namespace {

using namespace tavin;
using Transcoder = ptc::tvs::Hdlc_transcoder;

struct Decoded {
    std::vector<std::pair<std::uint8_t, std::string>> frames;
    int damaged = 0;
};

// Collects what a transcoder yields for as long as it lives.
class Collector {
public:
    explicit Collector(Transcoder& transcoder)
        : frame_(transcoder.decoded_signal().connect([this](std::uint8_t address, const std::uint8_t* body,
                                                            std::uint32_t length) {
              decoded.frames.emplace_back(address, std::string(reinterpret_cast<const char*>(body), length));
          })),
          error_(transcoder.error_signal().connect([this](Transcoder::Error) { ++decoded.damaged; })) {}

    Decoded decoded;

private:
    Scoped_connection frame_;
    Scoped_connection error_;
};

// The master side of a pseudo-terminal whose slave the serial server
// writes to; a thread drains it so that no answer blocks the server.
class Line {
public:
    Line() {
        TAVIN_FUZZ_CHECK(::openpty(&master_, &slave_, nullptr, nullptr, nullptr) == 0, "a pseudo-terminal");
        termios raw{};
        ::tcgetattr(master_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(master_, TCSANOW, &raw);
        // The server opens the slave by name; this descriptor stays open so
        // that the line never hangs up.
        slave_name_ = ::ttyname(slave_);
        reader_ = std::thread([this] { drain(); });
    }

    const std::string& slave_name() const noexcept { return slave_name_; }

    // Received bytes, waiting for some up to the deadline.
    std::string take(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        arrived_.wait_until(lock, deadline, [this] { return !bytes_.empty(); });
        return std::exchange(bytes_, {});
    }

private:
    void drain() {
        char buffer[4096];
        for (;;) {
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, -1) <= 0) continue;
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) continue;
            {
                std::lock_guard lock(mutex_);
                bytes_.append(buffer, static_cast<std::size_t>(got));
            }
            arrived_.notify_all();
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string slave_name_;
    std::mutex mutex_;  // guards bytes_
    std::condition_variable arrived_;
    std::string bytes_;
    std::thread reader_;
};

// The serial server of the fixture's layer on a pseudo-terminal. Lives for
// the process, as the fixture does.
struct Serial_road {
    Serial_road() {
        service.com_service_option.value = line.slave_name();
        service.com_service_option.is_set = true;
        TAVIN_FUZZ_CHECK(service.set_up(fuzz::Server_fixture::instance().serial_processor(),
                                        ext::bst::asio::Io_service_context::instance()) != nullptr,
                         "the serial server opens its port");
    }

    Line line;
    lyr::msg::sys::pimpl::Serial_service service;
};

Decoded decode_in_pieces(const std::uint8_t* data, std::size_t size, std::uint32_t seed) {
    Transcoder transcoder;
    Collector collector(transcoder);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t offset = 0; offset < size;) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const std::size_t piece = std::min<std::size_t>(size - offset, 1 + state % 97);
        transcoder.decode(data + offset, piece);
        offset += piece;
    }
    return collector.decoded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t seed = data[0];
    ++data;
    --size;

    Transcoder whole;
    Collector collector(whole);
    whole.decode(data, size);
    const Decoded pieces = decode_in_pieces(data, size, seed);
    TAVIN_FUZZ_CHECK(pieces.frames == collector.decoded.frames, "the same frames however the bytes are split");
    TAVIN_FUZZ_CHECK(pieces.damaged == collector.decoded.damaged, "the same damage however the bytes are split");

    static Serial_road* road = new Serial_road();  // never destroyed, as the fixture
    auto& server = fuzz::Server_fixture::instance();
    int answered = 0;
    for (const auto& [address, body] : collector.decoded.frames) {
        namespace pbc = pb::controlmessages::v1;
        pbc::MessageBase message;
        const bool parses = message.ParseFromString(body);
        // A type no node answers would hold the server for its full
        // timeout; such requests go the network road in the other target.
        if (parses && (!fuzz::Server_fixture::harmless(message) || !message.has_request() ||
                       !server.answered(message.request().type())))
            continue;
        road->service.handle_frame(address, reinterpret_cast<const std::uint8_t*>(body.data()),
                                   static_cast<std::uint32_t>(body.size()));
        if (!parses) continue;  // dropped, no answer

        Transcoder reply;
        Collector answer(reply);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (answer.decoded.frames.empty() && std::chrono::steady_clock::now() < deadline) {
            const std::string bytes = road->line.take(deadline);
            reply.decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        }
        TAVIN_FUZZ_CHECK(answer.decoded.frames.size() == 1 && answer.decoded.damaged == 0,
                         "one answer frame on the line");
        Control_message_safe holder;
        const std::string& bytes = answer.decoded.frames.front().second;
        TAVIN_FUZZ_CHECK(msg::zmq::Safe_transcoder<Control_message_safe>::decode(bytes.data(), bytes.size(), holder),
                         "the answer decodes");
        fuzz::Server_fixture::check_whole(holder);
        TAVIN_FUZZ_CHECK(holder->read()->has_response(), "a request of an answered type gets its response");
        if (++answered == 4) break;
    }
    if (answered) server.check_answers_ping();
    return 0;
}
