/*
 * Drives a Python peer over its standard streams and runs a client layer whose upstream messages
 * are collected. Commands go to the peer as lines; requests it reports while an acknowledgement or
 * a count is awaited are stored in seen_, which grows for the peer's whole life. Client_layer
 * parses options, sets the layer up, gives it the URL, connects the collector and then runs it, in
 * that order. The queries for states and answers search everything collected so far, so their
 * results are totals as well.
 */
#include "client_layer_fixture.h"

#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/eventually.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/options.h"

namespace tavin::test {

namespace pb = tavin::pb::controlmessages::v1;
using Clock = std::chrono::steady_clock;

Scripted_peer::Scripted_peer(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/lyr/msg/system_v2/" + script,
                                 std::string(TAVIN_BINARY_DIR) + "/gen/python"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    process_ = std::make_unique<Child_process>(debian_python(), all);
    const auto ready = process_->read_line().value_or("");
    // Both a bare "ready" and "ready " with words after it are accepted. An ended process gives
    // the empty string, which fails here.
    if (ready != "ready" && ready.rfind("ready ", 0) != 0) throw std::runtime_error(script + " did not start");
    // "ready 5555" leaves "5555"; a bare "ready" has five characters and leaves nothing.
    ready_ = ready.size() > 6 ? ready.substr(6) : std::string();
}

// The base constructor has already waited for the ready line, so the port can be read from its
// words.
Fake_system::Fake_system() : Scripted_peer("fake_system.py", {}), port_(std::stoi(ready_words())) {}

Scripted_peer::~Scripted_peer() {
    process_->write_line("quit");
    process_->wait(std::chrono::seconds(5));
}

void Scripted_peer::take(const std::string& line) {
    const auto words = parse_peer_line(line);
    if (words.at("kind") != "request") return;
    seen_.push_back({std::stoi(words.at("type")), std::stoi(words.at("id"))});
}

void Scripted_peer::command(const std::string& line) {
    if (!process_->write_line(line)) throw std::runtime_error("peer gone");
    // The acknowledgement repeats just the first word: "event 50 1" is answered by "done event". A
    // command without a blank, such as "silent", is used whole.
    const std::string done = "done " + line.substr(0, line.find(' '));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        // Each read gets only the time left, so reports in between cannot stretch the wait beyond
        // 10 s.
        const auto got = process_->read_line(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
        if (!got) break;
        if (*got == done) return;
        take(*got);
    }
    throw std::runtime_error("peer did not take " + line);
}

std::vector<Seen_request> Scripted_peer::wait_requests(std::size_t count,
                                                     const std::function<bool(const Seen_request&)>& keep,
                                                     std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Filters all requests since the start. `count` is therefore a total, and a caller waiting for
    // one more passes the old total plus one.
    auto kept = [&] {
        std::vector<Seen_request> result;
        for (const auto& request : seen_)
            if (keep(request)) result.push_back(request);
        return result;
    };
    while (kept().size() < count && Clock::now() < deadline) {
        const auto line =
            process_->read_line(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
        if (!line) break;
        take(*line);
    }
    // May hold fewer than `count` when time ran out or the peer went; callers compare the size.
    return kept();
}

std::vector<Seen_request> Scripted_peer::requests(std::chrono::milliseconds settle) {
    // One deadline covers all reads. Once it has passed the timeout is held at zero, not negative,
    // so lines already waiting are still taken.
    const auto deadline = Clock::now() + settle;
    while (auto line = process_->read_line(std::chrono::duration_cast<std::chrono::milliseconds>(
               std::max(Clock::duration::zero(), deadline - Clock::now()))))
        take(*line);
    return seen_;
}

bool not_ping_or_statistics(const Seen_request& request) {
    return request.type != pb::PING && request.type != pb::GET_CONNECTION_STATISTICS;
}

lyr::msg::sys::pimpl::Ping_timing short_ping_timing() {
    lyr::msg::sys::pimpl::Ping_timing timing;
    timing.connected_interval = 1.0;
    timing.other_interval = 0.5;
    timing.lost_gap = 1.0;
    timing.ping_timeout = 0.5;
    return timing;
}

lyr::msg::sys::Request_timeouts short_request_timeouts() {
    lyr::msg::sys::Request_timeouts timeouts;
    timeouts.other_seconds = 1.0;
    return timeouts;
}

Client_layer::Client_layer(Settings settings) {
    parse_program_options(settings.arguments);
    layer_ = std::make_shared<lyr::msg::system_v2::System_v2_layer>();
    layer_->set_request_timeouts(settings.timeouts);
    layer_->set_ping_timing(settings.ping_timing);
    auto runnables = layer_->setup_client("client-guid");
    // The options have to last through setup_client() above; clearing them keeps them from the
    // next layer.
    po::variables().clear();
    if (settings.url) layer_->set_url(*settings.url);
    // Connected before the layer runs, so that the first CONNECTING is not missed.
    output_connection_ = layer_->control_pipe()->flow_model()->connect_receiver(
        [this](const Control_message_safe& message) { output_.put(message); });
    runner_.run(layer_, std::move(runnables));
}

// A test may have called stop() already, so this can be the runner's second stop.
Client_layer::~Client_layer() { runner_.stop(); }

Control_message_safe Client_layer::send_request(int type, int id) {
    auto base = std::make_shared<pb::MessageBase>();
    base->mutable_request()->set_id(id);
    base->mutable_request()->set_type(static_cast<pb::MessageType>(type));
    auto message = std::make_shared<Control_message_holder>(std::move(base));
    layer_->control_request_pipe()->flow_model()->forward(message);
    return message;
}

std::vector<int> Client_layer::connection_states() {
    std::vector<int> states;
    for (const auto& message : output_.items()) {
        const auto reader = message->read();
        for (const auto& event : reader->events())
            if (event.type() == pb::events::CONNECTION_STATE)
                states.push_back(event.connectionstateevent().connectionstate());
    }
    return states;
}

bool Client_layer::wait_for_state(int state, std::chrono::milliseconds timeout) {
    return eventually(
        [&] {
            // Looks at the newest state only. A state that gives way to another between two polls
            // goes unseen here, but stays in connection_states().
            const auto states = connection_states();
            return !states.empty() && states.back() == state;
        },
        timeout);
}

std::vector<Control_message_safe> Client_layer::answers_of_type(int type) {
    std::vector<Control_message_safe> answers;
    for (const auto& message : output_.items()) {
        const auto reader = message->read();
        if (reader->has_response() && reader->response().type() == type) answers.push_back(message);
    }
    return answers;
}

} // namespace tavin::test
