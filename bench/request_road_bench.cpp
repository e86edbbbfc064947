// The control road end to end, each next to a baseline measured in the
// same run:
//   road ping       PING round trips of a REQ client against the server
//                   layer (REP socket, request processor, router bus,
//                   bridge, system bus, ping node and back) versus a raw
//                   cppzmq REP thread that parses and answers PING by hand;
//   client ping     PING round trips from a client layer's
//                   "control_request_pipe" (system bus, network client, REQ)
//                   through the server layer and back up the client's
//                   "control_pipe", versus the raw REQ/REP round trip of the
//                   same bytes, the two in alternating blocks;
//   events publish  Events_service::publish to a SUB versus raw PUB/SUB of
//                   the same bytes;
//   log calls       log calls per second without and with forwarding of
//                   the records as events;
//   process ping    PING round trips of a REQ client against the running
//                   qelvane executable (built beside this one, or the path
//                   in QELVANE), serving on loopback with discovery off,
//                   versus a raw REP echoing the same bytes in a process
//                   of its own (this program with "--echo <endpoint>").
// Output, one line each:
//   road ping <payload> <ours_rtt_us> <raw_rtt_us> <ratio>
//   client ping <payload> <ours_rtt_us> <raw_rtt_us> <ratio>
//   events publish <payload> <ours_msgs_per_s> <raw_msgs_per_s> <ratio>
//   log calls <payload> <forwarding_calls_per_s> <plain_calls_per_s> <ratio>
//   process ping <payload> <ours_rtt_us> <raw_rtt_us> <ratio>
// Arguments naming cases ("road", "client", "events", "log", "process")
// run only those. Everything stays on 127.0.0.1.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/log/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/unlocked_frontend.hpp>
#include <boost/make_shared.hpp>
#include <boost/program_options/parsers.hpp>
#include <zmq.hpp>

#include "tavin/log/entry.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/lyr/msg/system_v2/pimpl/events_service.h"
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/options.h"
#include "tavin/run/runnable.h"

namespace {

namespace pb = tavin::pb::controlmessages::v1;
using Clock = std::chrono::steady_clock;
using tavin::lyr::msg::system_v2::System_v2_layer;
using tavin::lyr::msg::system_v2::pimpl::Events_service;

// Keeps the logging library's default output (every record on standard
// output) away from the figures.
class Null_backend : public boost::log::sinks::basic_sink_backend<boost::log::sinks::concurrent_feeding> {
public:
    void consume(const boost::log::record_view&) {}
};

std::uint16_t free_port_pair() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::uint16_t ports[2] = {0, 0};
        bool ok = true;
        for (int i = 0; i < 2 && ok; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(i == 0 ? 0 : static_cast<std::uint16_t>(ports[0] + 1));
            socklen_t length = sizeof address;
            ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
            ports[i] = ntohs(address.sin_port);
            ::close(fd);
        }
        if (ok && ports[0] < 65535) return ports[0];
    }
    throw std::runtime_error("no free port pair");
}

std::string ping_bytes(int id) {
    pb::MessageBase message;
    message.mutable_request()->set_id(id);
    message.mutable_request()->set_type(pb::PING);
    return message.SerializeAsString();
}

// A REQ socket of the bench's own, sending the same request each time.
class Raw_req {
public:
    Raw_req(zmq::context_t& context, const std::string& endpoint, std::string request)
        : socket_(context, zmq::socket_type::req), request_(std::move(request)) {
        socket_.set(zmq::sockopt::linger, 0);
        socket_.set(zmq::sockopt::rcvtimeo, 10000);
        socket_.connect(endpoint);
    }
    void round_trip() {
        socket_.send(zmq::buffer(request_), zmq::send_flags::none);
        if (!socket_.recv(answer_)) throw std::runtime_error("no answer");
    }

private:
    zmq::socket_t socket_;
    const std::string request_;
    zmq::message_t answer_;
};

// Mean round trip in microseconds of `count` PINGs over one REQ socket.
double round_trip_us(zmq::context_t& context, const std::string& endpoint, int count,
                     const std::string& request = ping_bytes(7)) {
    Raw_req socket(context, endpoint, request);
    for (int i = 0; i < 200; ++i) socket.round_trip();  // warm-up
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) socket.round_trip();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

// The baseline server: parses each request and answers PING by hand, or
// echoes each request unchanged.
class Raw_rep {
public:
    explicit Raw_rep(const std::string& endpoint, bool echo = false)
        : echo_(echo), socket_(context_, zmq::socket_type::rep) {
        socket_.bind(endpoint);
        thread_ = std::thread([this] { loop(); });
    }
    ~Raw_rep() {
        running_ = false;
        thread_.join();
    }

private:
    void loop() {
        zmq::message_t frame;
        while (running_) {
            zmq::pollitem_t item{socket_.handle(), 0, ZMQ_POLLIN, 0};
            if (zmq::poll(&item, 1, std::chrono::milliseconds(100)) == 0) continue;
            if (!socket_.recv(frame)) continue;
            if (echo_) {
                socket_.send(frame, zmq::send_flags::none);
                continue;
            }
            pb::MessageBase message;
            message.ParseFromArray(frame.data(), static_cast<int>(frame.size()));
            auto* response = message.mutable_response();
            response->set_responseto(message.request().id());
            response->set_type(message.request().type());
            zmq::message_t answer(message.ByteSizeLong());
            message.SerializeWithCachedSizesToArray(static_cast<std::uint8_t*>(answer.data()));
            socket_.send(answer, zmq::send_flags::none);
        }
    }

    const bool echo_;
    zmq::context_t context_{1};
    zmq::socket_t socket_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

void parse_options(const std::vector<std::string>& arguments) {
    tavin::po::variables().clear();
    boost::program_options::store(
        boost::program_options::command_line_parser(arguments).options(tavin::po::options()).run(),
        tavin::po::variables());
}

void road_ping() {
    const int count = 5000;
    const std::uint16_t port = free_port_pair();
    const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(port);
    parse_options({"--v2-ser-net-url", endpoint});
    zmq::context_t context(1);
    double ours = 0;
    {
        auto layer = std::make_shared<System_v2_layer>();
        auto runnables = layer->setup_server("bench");
        std::vector<std::thread> threads;
        for (const auto& runnable : runnables) threads.emplace_back([runnable] { runnable->run(); });
        layer->run();
        ours = round_trip_us(context, endpoint, count);
        layer->stop();
        for (const auto& runnable : runnables) runnable->stop();
        for (auto& thread : threads) thread.join();
    }
    double raw = 0;
    {
        const std::string raw_endpoint = "tcp://127.0.0.1:" + std::to_string(free_port_pair());
        Raw_rep server(raw_endpoint);
        raw = round_trip_us(context, raw_endpoint, count);
    }
    std::printf("road ping %zuB %.1f %.1f %.2f\n", ping_bytes(7).size(), ours, raw, ours / raw);
}

// Answers, on the server's bus, the types whose services this build does
// not have yet, so that the client's first requests end at once.
class Stand_in_service : public tavin::lyr::msg::sys::Node<Stand_in_service, tavin::lyr::msg::sys::System_bus> {
public:
    explicit Stand_in_service(std::shared_ptr<tavin::lyr::msg::sys::System_bus> bus) {
        attach("BENCH_STAND_IN", std::move(bus), {pb::GET_DATA_CONTENT, pb::GET_SYSTEM_CATALOG, pb::DISCOVER_DEVICES});
    }
    ~Stand_in_service() { detach(); }
    void receive(const tavin::lyr::msg::sys::Message_ptr& message) {
        if (!message->message || message->is_response) return;
        {
            auto writer = message->message->write();
            writer->mutable_response()->set_responseto(writer->request().id());
            writer->mutable_response()->set_type(writer->request().type());
        }
        reply(message);
    }
};

// Waits for the answers to the bench's own PINGs on a client's
// "control_pipe".
class Answer_waiter {
public:
    void take(const tavin::Control_message_safe& message) {
        const auto reader = message->read();
        if (!reader->has_response() || reader->response().type() != pb::PING) return;
        {
            std::lock_guard lock(mutex_);
            last_ = reader->response().responseto();
        }
        arrived_.notify_all();
    }
    bool wait_for(int id) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return last_ == id; });
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    int last_ = 0;
};

// Ours and the raw round trip run in alternating blocks, so that both see
// the same load on a shared machine.
void client_ping() {
    const int count = 3000;
    const int block = 100;
    const int first_id = 1000000;
    const std::uint16_t port = free_port_pair();
    const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(port);
    parse_options({"--v2-ser-net-url", endpoint});
    zmq::context_t context(1);
    const std::string request = ping_bytes(first_id);
    const std::string raw_endpoint = "tcp://127.0.0.1:" + std::to_string(free_port_pair());
    Raw_rep raw_server(raw_endpoint);
    Raw_req raw_client(context, raw_endpoint, request);
    double ours = 0;
    double raw = 0;
    {
        auto server = std::make_shared<System_v2_layer>();
        auto server_runnables = server->setup_server("bench");
        Stand_in_service stand_in(server->bus());
        std::vector<std::thread> threads;
        for (const auto& runnable : server_runnables) threads.emplace_back([runnable] { runnable->run(); });
        server->run();

        auto client = std::make_shared<System_v2_layer>();
        auto client_runnables = client->setup_client("bench");
        client->set_url(endpoint);
        Answer_waiter waiter;
        tavin::Scoped_connection up = client->control_pipe()->flow_model()->connect_receiver(
            [&](const tavin::Control_message_safe& message) { waiter.take(message); });
        for (const auto& runnable : client_runnables) threads.emplace_back([runnable] { runnable->run(); });
        client->run();
        // Let the connection come up and the first requests end.
        std::this_thread::sleep_for(std::chrono::seconds(3));

        auto ping = [&](int id) {
            auto base = std::make_shared<pb::MessageBase>();
            base->mutable_request()->set_id(id);
            base->mutable_request()->set_type(pb::PING);
            client->control_request_pipe()->flow_model()->forward(
                std::make_shared<tavin::Control_message_holder>(std::move(base)));
            if (!waiter.wait_for(id)) throw std::runtime_error("no answer");
        };
        int id = first_id;
        for (int i = 0; i < 200; ++i) {  // warm-up
            ping(id++);
            raw_client.round_trip();
        }
        Clock::duration ours_total{};
        Clock::duration raw_total{};
        for (int done = 0; done < count; done += block) {
            auto start = Clock::now();
            for (int i = 0; i < block; ++i) ping(id++);
            ours_total += Clock::now() - start;
            start = Clock::now();
            for (int i = 0; i < block; ++i) raw_client.round_trip();
            raw_total += Clock::now() - start;
        }
        ours = std::chrono::duration<double, std::micro>(ours_total).count() / count;
        raw = std::chrono::duration<double, std::micro>(raw_total).count() / count;

        client->stop();
        server->stop();
        for (const auto& runnable : client_runnables) runnable->stop();
        for (const auto& runnable : server_runnables) runnable->stop();
        for (auto& thread : threads) thread.join();
    }
    std::printf("client ping %zuB %.1f %.1f %.2f\n", request.size(), ours, raw, ours / raw);
}

pb::MessageBase event_message() {
    pb::MessageBase message;
    auto* event = message.add_events();
    event->set_type(pb::events::LOG_MESSAGE);
    event->mutable_logmessageevent()->set_message(std::string(48, 'x'));
    event->mutable_logmessageevent()->set_severity(pb::events::LogMessageEventMessage::SEV_INFO);
    return message;
}

// A SUB that counts what it receives.
class Counting_sub {
public:
    Counting_sub(zmq::context_t& context, const std::string& endpoint) : socket_(context, zmq::socket_type::sub) {
        socket_.set(zmq::sockopt::subscribe, "");
        socket_.set(zmq::sockopt::rcvhwm, 0);
        socket_.connect(endpoint);
        thread_ = std::thread([this] {
            zmq::message_t frame;
            while (running_) {
                zmq::pollitem_t item{socket_.handle(), 0, ZMQ_POLLIN, 0};
                if (zmq::poll(&item, 1, std::chrono::milliseconds(20)) == 0) continue;
                while (socket_.recv(frame, zmq::recv_flags::dontwait)) received_.fetch_add(1);
            }
        });
    }
    ~Counting_sub() {
        running_ = false;
        thread_.join();
    }
    long received() const { return received_.load(); }

private:
    zmq::socket_t socket_;
    std::atomic<bool> running_{true};
    std::atomic<long> received_{0};
    std::thread thread_;
};

// Messages per second delivered to the SUB: `publish` is called in batches
// that stay below the queue limits, each batch waited for. The first
// messages are sent until the subscription has arrived.
template <typename Publish>
double delivered_per_second(const Counting_sub& sub, Publish publish, long count) {
    while (sub.received() == 0) {
        publish();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long base = sub.received();
    const long batch = 200;
    long lost = 0;
    const auto start = Clock::now();
    for (long sent = 0; sent < count; sent += batch) {
        for (long i = 0; i < batch; ++i) publish();
        // A message the PUB drops never comes: wait until all came or
        // nothing more comes for 50 ms.
        long seen = sub.received();
        auto last_progress = Clock::now();
        while (sub.received() - base + lost < sent + batch &&
               Clock::now() - last_progress < std::chrono::milliseconds(50)) {
            std::this_thread::yield();
            if (sub.received() != seen) {
                seen = sub.received();
                last_progress = Clock::now();
            }
        }
        lost = sent + batch - (sub.received() - base);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<double>(sub.received() - base) / seconds;
}

void events_publish() {
    const long count = 200000;
    const auto message = event_message();
    const std::string bytes = message.SerializeAsString();
    zmq::context_t context(1);
    double ours = 0;
    {
        const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(free_port_pair());
        auto bus = std::make_shared<tavin::lyr::msg::sys::System_bus>();
        Events_service service;
        service.set_publisher(endpoint);
        service.register_on(bus);
        Counting_sub sub(context, endpoint);
        auto holder = std::make_shared<tavin::Control_message_holder>(std::make_shared<pb::MessageBase>(message));
        ours = delivered_per_second(sub, [&] { service.publish(holder); }, count);
    }
    double raw = 0;
    {
        const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(free_port_pair());
        zmq::context_t pub_context(1);
        zmq::socket_t pub(pub_context, zmq::socket_type::pub);
        pub.set(zmq::sockopt::linger, 0);
        pub.bind(endpoint);
        Counting_sub sub(context, endpoint);
        raw = delivered_per_second(
            sub,
            [&] {
                zmq::message_t frame(message.ByteSizeLong());
                message.SerializeWithCachedSizesToArray(static_cast<std::uint8_t*>(frame.data()));
                (void)pub.send(frame, zmq::send_flags::dontwait);
            },
            count);
    }
    std::printf("events publish %zuB %.0f %.0f %.2f\n", bytes.size(), ours, raw, ours / raw);
}

double log_calls_per_second(long count) {
    const auto start = Clock::now();
    for (long i = 0; i < count; ++i) tavin::log::Entry(tavin::log::Severity::Info).write(tavin::Text("bench record"));
    return static_cast<double>(count) / std::chrono::duration<double>(Clock::now() - start).count();
}

void log_calls() {
    const long count = 100000;
    const double plain = log_calls_per_second(count);
    double forwarding = 0;
    {
        const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(free_port_pair());
        auto bus = std::make_shared<tavin::lyr::msg::sys::System_bus>();
        Events_service service;
        service.set_publisher(endpoint);
        service.register_on(bus);
        service.install_log_forwarding();
        forwarding = log_calls_per_second(count);
    }
    std::printf("log calls 12B %.0f %.0f %.2f\n", forwarding, plain, forwarding / plain);
}

// A program of its own, its output discarded and its data directory
// (APPDATA) in a temporary folder; stopped with SIGTERM.
class Server_process {
public:
    Server_process(std::string program, std::vector<std::string> arguments) {
        char data_template[] = "/tmp/request-road-bench-XXXXXX";
        if (!::mkdtemp(data_template)) throw std::runtime_error("no temporary directory");
        data_ = data_template;
        const std::string appdata = "APPDATA=" + data_;
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp{const_cast<char*>(appdata.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start " + program);
    }
    ~Server_process() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        std::error_code ignored;
        std::filesystem::remove_all(data_, ignored);
    }

private:
    pid_t pid_ = -1;
    std::string data_;
};

std::filesystem::path own_directory() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Whether the server at the endpoint answers a PING within ten seconds.
bool answers(zmq::context_t& context, const std::string& endpoint) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        zmq::socket_t socket(context, zmq::socket_type::req);
        socket.set(zmq::sockopt::linger, 0);
        socket.set(zmq::sockopt::rcvtimeo, 200);
        socket.connect(endpoint);
        zmq::message_t answer;
        socket.send(zmq::buffer(ping_bytes(1)), zmq::send_flags::none);
        if (socket.recv(answer)) return true;
    }
    return false;
}

// Both servers run in processes of their own, so both round trips pay the
// same wake-ups across processes.
void process_ping() {
    const int count = 5000;
    zmq::context_t context(1);
    double ours = 0;
    {
        const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(free_port_pair());
        const char* given = std::getenv("QELVANE");
        Server_process program(given ? given : (own_directory() / "qelvane").string(),
                               {"--v2-ser-net-url", endpoint, "--v2-discovery", "off", "--discoverer-service", "off",
                                "--log-to-stdout", "Fatal"});
        if (!answers(context, endpoint)) throw std::runtime_error("qelvane does not answer at " + endpoint);
        ours = round_trip_us(context, endpoint, count);
    }
    double raw = 0;
    {
        const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(free_port_pair());
        Server_process echo((own_directory() / "request_road_bench").string(), {"--echo", endpoint});
        if (!answers(context, endpoint)) throw std::runtime_error("the echo server does not answer at " + endpoint);
        raw = round_trip_us(context, endpoint, count);
    }
    std::printf("process ping %zuB %.1f %.1f %.2f\n", ping_bytes(7).size(), ours, raw, ours / raw);
}

// "--echo <endpoint>": the baseline of the process case, until SIGTERM.
int echo_server(const std::string& endpoint) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    Raw_rep server(endpoint, true);
    int signal = 0;
    sigwait(&signals, &signal);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::string(argv[1]) == "--echo") return echo_server(argv[2]);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    boost::log::core::get()->add_sink(
        boost::make_shared<boost::log::sinks::unlocked_sink<Null_backend>>(boost::make_shared<Null_backend>()));
    // Names given ("road", "client", "events", "log", "process") run only
    // those cases, for profiling one of them.
    const std::vector<std::pair<std::string, void (*)()>> cases{
        {"road", road_ping}, {"client", client_ping}, {"events", events_publish}, {"log", log_calls},
        {"process", process_ping}};
    const std::vector<std::string> chosen(argv + 1, argv + argc);
    for (const auto& [name, run] : cases) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), name) == chosen.end()) continue;
        run();
    }
    return 0;
}
