// Transport throughput: our ZeroMQ server and client next to hand-written
// cppzmq sockets that carry the same serialised bytes and do the same
// protobuf work (parse into a new message, answer in place, serialise
// straight into the frame), in the same run.
//
//   transport <case> <payload> <ours_msgs_per_s> <raw_msgs_per_s> <ratio>
//
// Cases: "reqrep" round trips of a control message (64 B, 1 KiB), one at a
// time; "pubsub" streams of BaseType messages (1 KiB, 1 MiB), rated at the
// subscriber. Each figure is the best of five rounds on 127.0.0.1.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include <zmq.hpp>

#include "tavin/core/base_type_safe.h"
#include "tavin/core/control_message_safe.h"
#include "tavin/ext/zmq/simple_processor.h"
#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/ext/zmq/zmq_client.h"
#include "tavin/ext/zmq/zmq_server.h"
#include "tavin/log/logger.h"
#include "tavin/log/severity.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/msg/zmq/safe_transcoder.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace cm = tavin::pb::controlmessages::v1;
namespace zx = tavin::ext::zmq;
namespace v1 = tavin::pb::container::v1;
using Control_transcoder = tavin::msg::zmq::Safe_transcoder<tavin::Control_message_safe>;
using Data_transcoder = tavin::msg::zmq::Safe_transcoder<tavin::Base_type_safe>;

constexpr int rounds = 5;
// Each measuring function takes one fresh port, so no run binds an address an earlier run has just
// used. Four cases of five rounds with two sides each use 40 ports, 47300 to 47339. The counter is
// a plain int because endpoint() is called on the main thread alone, before the loop threads
// start.
int next_port = 47300;

std::string endpoint() { return "tcp://127.0.0.1:" + std::to_string(next_port++); }

// A PING request padded with a log event to about `size` encoded bytes.
cm::MessageBase control_message(std::size_t size) {
    cm::MessageBase message;
    message.mutable_request()->set_id(1);
    message.mutable_request()->set_type(cm::PING);
    auto* event = message.add_events();
    event->set_type(cm::events::LOG_MESSAGE);
    event->mutable_logmessageevent()->set_message("");
    const std::size_t base = message.ByteSizeLong();
    // The size with an empty text is measured first and the rest is filled up: with size 64 and a
    // base of 20, 42 characters are added. The test before the subtraction keeps the unsigned
    // result from wrapping when the base already exceeds the size; then there is no padding. The
    // result is approximate, as length prefixes grow with the text.
    event->mutable_logmessageevent()->set_message(std::string(size > base + 2 ? size - base - 2 : 0, 'x'));
    return message;
}

// Here the size is that of the buffer alone, so the encoded message is slightly larger than the
// payload named in the output.
v1::BaseType data_message(std::size_t size) {
    v1::BaseType message;
    message.set_sourceid("bench");
    auto* data = message.add_data();
    data->add_streamindices("0");
    data->set_buffer(std::string(size, '\x5a'));
    return message;
}

void send_message(const google::protobuf::MessageLite& message, zmq::socket_t& socket) {
    // ByteSizeLong() also caches the sizes of the nested messages, which the serialising call
    // below relies on. It has to come first, with no change to the message in between.
    zmq::message_t frame(message.ByteSizeLong());
    message.SerializeWithCachedSizesToArray(static_cast<std::uint8_t*>(frame.data()));
    (void)socket.send(frame, zmq::send_flags::none);
}

// --- request/reply -------------------------------------------------------

struct Answering_processor {
    // Answers in place: the request behind write() is turned into its response and the same
    // message is handed back, as raw_reqrep does with its parsed message.
    tavin::Control_message_safe process(const tavin::Control_message_safe& message) {
        tavin::msg::controlmessages::v1::mutable_response_for_request(*message->write());
        return message;
    }
};

double ours_reqrep(const cm::MessageBase& request, int count) {
    const auto url = endpoint();
    using Server = zx::Zmq_server<tavin::Control_message_safe, Answering_processor, Control_transcoder>;
    auto server = std::make_shared<Server>(zx::socket_kind::rep, url, std::make_shared<Answering_processor>(), 500,
                                           -1, zx::no_socket_hook(), zx::no_socket_hook());
    std::thread loop([&] { server->run(); });
    zx::Zmq_client<tavin::Control_message_safe, Control_transcoder, std::true_type> client(
        zx::socket_kind::req, url, 0, zx::no_socket_hook(), zx::no_socket_hook());
    // The request is copied into the holder once, outside the timed loop, so the loop doesn't pay
    // for building it.
    auto holder = std::make_shared<tavin::Control_message_holder>(std::make_shared<cm::MessageBase>(request));
    for (int i = 0; i < 100; ++i) (void)client.request(holder, 5000);  // warm-up
    const auto begin = Clock::now();
    for (int i = 0; i < count; ++i) (void)client.request(holder, 5000);
    const std::chrono::duration<double> took = Clock::now() - begin;
    // The loop thread sits in run() and uses the local server by reference, so it is stopped and
    // joined before this function returns. Both happen after the time is taken.
    server->stop();
    loop.join();
    return count / took.count();
}

double raw_reqrep(const cm::MessageBase& request, int count) {
    const auto url = endpoint();
    std::atomic<bool> running{true};
    std::thread loop([&] {
        zmq::context_t context(1);
        zmq::socket_t socket(context, zmq::socket_type::rep);
        socket.set(zmq::sockopt::linger, 0);
        // The timeout makes recv come back empty after 100 ms without a message, so the loop looks
        // at the running flag again. Without it the thread would block after the last request and
        // join() would never return.
        socket.set(zmq::sockopt::rcvtimeo, 100);
        socket.bind(url);
        zmq::message_t frame;
        while (running) {
            if (!socket.recv(frame)) continue;
            auto message = std::make_shared<cm::MessageBase>();
            if (!message->ParseFromArray(frame.data(), static_cast<int>(frame.size()))) continue;
            tavin::msg::controlmessages::v1::mutable_response_for_request(*message);
            send_message(*message, socket);
        }
    });
    zmq::context_t context(1);
    zmq::socket_t socket(context, zmq::socket_type::req);
    socket.set(zmq::sockopt::linger, 0);
    // This may run before the other thread has bound: ZeroMQ keeps retrying a TCP connection in
    // the background, and the delay falls into the untimed warm-up exchanges.
    socket.connect(url);
    // One full round trip. A REQ socket must alternate send and receive, so each exchange takes
    // its reply before the next one sends.
    auto exchange = [&] {
        send_message(request, socket);
        zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
        zmq::poll(&item, 1, 5000ms);
        zmq::message_t frame;
        (void)socket.recv(frame, zmq::recv_flags::dontwait);
        auto answer = std::make_shared<cm::MessageBase>();
        answer->ParseFromArray(frame.data(), static_cast<int>(frame.size()));
    };
    for (int i = 0; i < 100; ++i) exchange();
    const auto begin = Clock::now();
    for (int i = 0; i < count; ++i) exchange();
    const std::chrono::duration<double> took = Clock::now() - begin;
    running = false;
    loop.join();
    return count / took.count();
}

// --- publish/subscribe ---------------------------------------------------

// Counts what a subscriber takes once the timed phase has begun.
struct Tally {
    // Set by the publishing thread in drive() and read by the subscriber's thread in take(); the
    // fields are atomic because both threads use them.
    std::atomic<bool> timing{false};
    std::atomic<bool> seen{false};
    std::atomic<long> count{0};
    // Steady clock ticks of the latest counted message, kept as a bare number so it fits an
    // atomic; drive() turns it back into a time point.
    std::atomic<Clock::rep> last{0};
    void take() {
        // Set even before timing starts, since this is what ends the warm-up loop in drive().
        seen = true;
        if (!timing) return;
        ++count;
        last = Clock::now().time_since_epoch().count();
    }
};

// Publishes until the subscriber has seen a message, then `count` timed
// messages; the rate is what arrived over the time it took to arrive.
template <typename Publish>
double drive(Tally& tally, int count, Publish publish) {
    // A PUB socket drops messages while no subscriber is connected, so it publishes about once a
    // millisecond until one gets through, giving up after 5000 tries.
    for (int i = 0; i < 5000 && !tally.seen; ++i) {
        publish();
        std::this_thread::sleep_for(1ms);
    }
    // Lets warm-up messages still on their way arrive before timing is switched on, so they aren't
    // counted.
    std::this_thread::sleep_for(50ms);
    tally.timing = true;
    const auto begin = Clock::now();
    for (int i = 0; i < count; ++i) publish();
    // Until nothing more arrives.
    long seen = -1;
    // Ends when two looks 100 ms apart find the same count. Starting from -1 guarantees at least
    // one wait.
    while (seen != tally.count) {
        seen = tally.count;
        std::this_thread::sleep_for(100ms);
    }
    // Measured to the last arrival, which leaves the idle wait above out of the rate. If 90000 of
    // 100000 messages arrive and the last comes after 0.5 s, the rate is 180000 per second.
    const std::chrono::duration<double> took = Clock::time_point(Clock::duration(tally.last.load())) - begin;
    return tally.count / took.count();
}

double ours_pubsub(const v1::BaseType& data, int count) {
    const auto url = endpoint();
    Tally tally;
    using Processor = zx::Simple_processor<tavin::Base_type_safe>;
    // Runs on the server's loop thread and refers to the local tally, so that thread must be
    // joined before the tally goes away.
    auto processor = std::make_shared<Processor>([&](const tavin::Base_type_safe&) { tally.take(); });
    auto server = std::make_shared<zx::Zmq_server<tavin::Base_type_safe, Processor, Data_transcoder>>(
        zx::socket_kind::sub, url, processor, 500, -1, zx::no_socket_hook(), zx::no_socket_hook());
    zx::Zmq_client<tavin::Base_type_safe, Data_transcoder> publisher(zx::socket_kind::pub, url, 0,
                                                                     zx::no_socket_hook(), zx::no_socket_hook());
    std::thread loop([&] { server->run(); });
    auto holder = std::make_shared<tavin::Base_type_holder>(std::make_shared<v1::BaseType>(data));
    const double rate = drive(tally, count, [&] { (void)publisher.send(holder); });
    server->stop();
    loop.join();
    return rate;
}

double raw_pubsub(const v1::BaseType& data, int count) {
    const auto url = endpoint();
    Tally tally;
    std::atomic<bool> running{true};
    zmq::context_t context(1);
    zmq::socket_t publisher(context, zmq::socket_type::pub);
    publisher.set(zmq::sockopt::linger, 0);
    publisher.bind(url);
    std::thread loop([&] {
        zmq::context_t sub_context(1);
        zmq::socket_t socket(sub_context, zmq::socket_type::sub);
        socket.set(zmq::sockopt::linger, 0);
        socket.set(zmq::sockopt::rcvtimeo, 100);
        socket.set(zmq::sockopt::subscribe, "");
        socket.connect(url);
        zmq::message_t frame;
        while (running) {
            if (!socket.recv(frame)) continue;
            auto message = std::make_shared<v1::BaseType>();
            // Counted only once parsed, so the rate includes the cost of decoding.
            if (message->ParseFromArray(frame.data(), static_cast<int>(frame.size()))) tally.take();
        }
    });
    const double rate = drive(tally, count, [&] { send_message(data, publisher); });
    // The thread may need up to 100 ms to notice, but the rate is already taken.
    running = false;
    loop.join();
    return rate;
}

template <typename Ours, typename Raw>
void report(const char* name, const char* payload, Ours ours, Raw raw) {
    double best_ours = 0, best_raw = 0;
    // The two sides alternate within each round, so slow drift in the machine's load touches both.
    // The best figures may come from different rounds: 10000 for ours and 12500 for raw print a
    // ratio of 0.80, and above 1 ours is faster.
    for (int round = 0; round < rounds; ++round) {
        best_raw = std::max(best_raw, raw());
        best_ours = std::max(best_ours, ours());
    }
    std::printf("transport %s %s %.0f %.0f %.2f\n", name, payload, best_ours, best_raw, best_ours / best_raw);
    std::fflush(stdout);
}

} // namespace

int main() {
    // Standard output is the data: log records go to standard error.
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
    for (auto [payload, size, count] : {std::tuple{"64B", 64, 20000}, std::tuple{"1KiB", 1024, 20000}}) {
        const auto request = control_message(size);
        report("reqrep", payload, [&] { return ours_reqrep(request, count); },
               [&] { return raw_reqrep(request, count); });
    }
    // The counts are per round and per side; the large payload gets fewer messages, though 500 of
    // 1 MiB still move more bytes than 100000 of 1 KiB.
    for (auto [payload, size, count] : {std::tuple{"1KiB", 1024, 100000}, std::tuple{"1MiB", 1 << 20, 500}}) {
        const auto data = data_message(size);
        report("pubsub", payload, [&] { return ours_pubsub(data, count); }, [&] { return raw_pubsub(data, count); });
    }
    return 0;
}
