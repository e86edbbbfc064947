// End-to-end scheduler engine benchmark: messages written into a scheduler
// input pipe pass a line of 1, 5 or 20 forwarding components to a
// scheduler output pipe, in each of the four engine variants, with small
// envelopes and with envelopes of 1 MB. Prints one line per case:
//
//   engine <variant> <components> <payload> <msgs_per_s> <p50_us> <p99_us>
//
// then the baselines, measured in the same run: gst-launch-1.0 pipelines
// of a fake source, one element (identity: in the source's thread; queue:
// handed to a thread of its own) and a fake sink, with buffers of up to 64
// bytes, and the ratio of one forwarding component to them. Ours and the
// baseline run in turn, nine rounds, and each figure is the median of its
// rounds. On a virtual machine whose CPUs the host moves between dies, the
// speed of threads that hand work to each other changes by up to 2.5x
// within seconds, on either side: only runs close in time compare.
//
//   baseline <element> <buffers_per_s>
//   ratio synchronous <ours> <identity> <ours/identity>
//   ratio executor <ours> <queue> <ours/queue>
//
// "--busy-machine" runs everything, the baselines too, beside a busy thread
// per core (support/busy_machine.h).
//
// Latency runs from the write into the input pipe to the output pipe's
// consumer. The synchronous variants finish each message before the write
// returns. The executor variants queue up to 10 deliveries per sender and
// drop the rest, so the producer keeps 10 messages in flight: as many as
// the first hop may hold without a loss, the engine's counterpart of the
// queue element's 200 buffers (the queue blocks its source when full, the
// engine refuses). The producer waits for room by spinning on the count of
// arrived messages, and sleeps only when the window stays full; a delivery
// takes a lock and wakes it only then.
// Small messages carry 64 bytes, the baseline's largest buffer. Every case
// runs 300,000 messages, as the baseline's long run does; the messages of
// a case share one envelope, so 1 MB ones cost no more memory. A short run
// would not do: its p99 would be its first few messages, which find the
// workers asleep and the caches cold.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tavin/cmp/component_manager.h"
#include "tavin/cmp/component_keyword.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/other_component.h"
#include "tavin/core/cpu_relax.h"
#include "tavin/core/system_kind.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/log/logger.h"
#include "tavin/msg/controlmessages/v1/pipeline.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/sch/eng/make_scheduler_engine.h"
#include "tavin/sch/scheduler_data.h"
#include "tavin/sch/scheduler_engine.h"
#include "tavin/sch/scheduler_output.h"
#include "tavin/sch/scheduler_pipe.h"
#include "tavin/util/period_timer_singleton.h"
#include "support/busy_machine.h"
#include "support/line_pipeline.h"

namespace {

using Clock = std::chrono::steady_clock;

namespace wire = tavin::pb::controlmessages::v1;

// Forwards every input unchanged.
class Forward_component : public tavin::cmp::Other_component {
public:
    static const tavin::cmp::Component_info& component_info() {
        static const tavin::cmp::Component_info info(
            "tavin::bench::Forward_component",
            {{"in", tavin::cmp::Pipe_info({"any"}, tavin::Text("In"), tavin::Text("Anything."))}},
            {{"out", tavin::cmp::Pipe_info({"any"}, tavin::Text("Out"), tavin::Text("The input."))}},
            tavin::cmp::Processing_mode::Concurrent, tavin::Text("Forward"), tavin::Text("Forwards its input."),
            {tavin::cmp::get_control_keyword()}, "");
        return info;
    }
    const tavin::cmp::Component_info& get_component_info() const override { return component_info(); }

protected:
    bool do_process(const std::string& pipe, const tavin::cmp::Message_ptr& message, const std::string&) override {
        return forward_output_message(pipe, message, message, "out");
    }
};


// A message that knows its place in the run, so the consumer finds its send
// time without a lookup: the consumer runs on the engine's threads, and a
// table of every message would cost them cache misses the baseline's sink
// does not have.
class Indexed_message final : public tavin::cmp::msg::Base_type_safe_message {
public:
    Indexed_message(std::shared_ptr<tavin::cmp::msg::Base_type_safe> envelope, std::size_t index)
        : Base_type_safe_message(std::move(envelope)), index_(index) {}
    std::size_t index() const noexcept { return index_; }

private:
    std::size_t index_;
};

std::shared_ptr<tavin::cmp::msg::Base_type_safe> make_envelope(std::size_t payload) {
    auto base_type = std::make_shared<tavin::cmp::msg::Base_type>();
    base_type->set_sourceid("bench");
    auto* data = base_type->add_data();
    data->set_dataid("frame");
    data->set_buffer(std::string(payload, '\x5a'));
    return std::make_shared<tavin::cmp::msg::Base_type_safe>(std::move(base_type));
}

struct Result {
    double messages_per_second = 0;
    double p50_us = 0;
    double p99_us = 0;
};

Result run_case(bool synchronous, bool statistics, int components, std::size_t payload, int messages) {
    const auto engine =
        tavin::sch::eng::make_scheduler_engine(tavin::test::make_line(components, "tavin::bench::Forward_component"), synchronous,
                                               statistics ? tavin::po::Enable_option::On : tavin::po::Enable_option::Off,
                                               boost::posix_time::seconds(5), 10);
    if (!engine) throw std::runtime_error("no engine");
    const auto& graph = engine->data();

    const auto envelope = make_envelope(payload);
    std::vector<tavin::cmp::Message_ptr> inputs;
    for (int i = 0; i < messages; ++i)
        inputs.push_back(std::make_shared<Indexed_message>(envelope, static_cast<std::size_t>(i)));
    // A message's send time and latency, on a cache line of its own: with
    // eight to a line, the producer writing the next send time would take
    // the line from the engine's thread reading the last one, at every
    // message, and the threads writing latencies would take it from each
    // other.
    struct alignas(64) Timing {
        Clock::time_point sent;
        double latency_us = -1.0;
    };
    std::vector<Timing> timings(static_cast<std::size_t>(messages));

    // Each message's latency is written by the thread that delivers it, and
    // read once every message has arrived. A delivery wakes the producer
    // only when it sleeps for room.
    std::atomic<std::size_t> received{0};
    std::atomic<bool> producer_sleeps{false};
    std::mutex mutex;
    std::condition_variable room;
    auto connection = graph.get_pipe(*graph.find_pipe("out"))
                          ->connect_receiver([&](const std::shared_ptr<const tavin::sch::Scheduler_output>& output) {
                              const auto now = Clock::now();
                              const auto i =
                                  static_cast<const Indexed_message&>(*output->get_messages().begin()->second).index();
                              timings[i].latency_us =
                                  std::chrono::duration<double, std::micro>(now - timings[i].sent).count();
                              received.fetch_add(1);
                              if (producer_sleeps.load()) {
                                  std::lock_guard lock(mutex);
                                  room.notify_one();
                              }
                          });
    tavin::sch::Scheduler_pipe::Source_signal producer;
    graph.get_pipe(*graph.find_pipe("in"))->connect_source(producer);
    engine->start();

    // Waits until fewer than `in_flight` messages are under way: spins a few
    // microseconds, then sleeps (leaving the CPU to the workers) until a
    // delivery wakes it; false after the deadline. While the count last
    // read shows room, it does not read the count again: every delivery
    // writes its cache line.
    std::size_t seen = 0;
    const auto wait_for_room = [&](std::size_t sent_so_far, std::size_t in_flight, Clock::time_point deadline) {
        if (sent_so_far - seen < in_flight) return true;
        const auto has_room = [&] { return sent_so_far - (seen = received.load()) < in_flight; };
        for (int i = 0; i < 256; ++i) {
            if (has_room()) return true;
            tavin::cpu_relax();
        }
        std::unique_lock lock(mutex);
        for (;;) {
            producer_sleeps.store(true);  // then looks again: a delivery sees either
            const bool ready = has_room();
            if (ready || Clock::now() >= deadline) {
                producer_sleeps.store(false);
                return ready;
            }
            room.wait_for(lock, std::chrono::milliseconds(1));
        }
    };
    constexpr std::size_t window = 10;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(60);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!wait_for_room(i, window, deadline)) throw std::runtime_error("messages lost");
        timings[i].sent = Clock::now();
        producer(inputs[i]);
    }
    if (!wait_for_room(inputs.size(), 1, deadline)) throw std::runtime_error("messages lost");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    engine->stop();
    connection.disconnect();

    std::vector<double> latency_us;
    latency_us.reserve(timings.size());
    for (const auto& timing : timings) latency_us.push_back(timing.latency_us);
    std::sort(latency_us.begin(), latency_us.end());
    const auto at = [&](double q) { return latency_us[static_cast<std::size_t>(q * (latency_us.size() - 1))]; };
    return Result{messages / seconds, at(0.50), at(0.99)};
}

// Seconds one gst-launch-1.0 run of `buffers` buffers through `element`
// takes, or a negative value when it cannot run.
double time_gstreamer(const char* element, int buffers) {
    const std::string count = "num-buffers=" + std::to_string(buffers);
    const char* argv[] = {"gst-launch-1.0", "-q",      "fakesrc",  count.c_str(), "sizetype=2", "sizemax=64", "!",
                          element,          "!",       "fakesink", "sync=false",  nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "gst-launch-1.0", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Buffers per second through `element`: the difference of a long and a
// short run, so the start-up of the process and the plug-in registry cancel
// out. Zero when the runs do not tell (the long one was not longer),
// negative when gst-launch-1.0 cannot run.
double gstreamer_rate(const char* element) {
    constexpr int short_run = 1000;
    constexpr int long_run = 300000;
    const double short_seconds = time_gstreamer(element, short_run);
    const double long_seconds = time_gstreamer(element, long_run);
    if (short_seconds < 0 || long_seconds < 0) return -1;
    if (long_seconds <= short_seconds) return 0;
    return (long_run - short_run) / (long_seconds - short_seconds);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One forwarding component with small messages, ours and then the baseline
// element, nine rounds: the medians of the baseline's rates and of the
// rounds' ratios. Nothing when gst-launch-1.0 cannot run.
struct Comparison {
    double ours = 0;
    double baseline = 0;
    double ratio = 0;
};
std::optional<Comparison> compare(bool synchronous, const char* element) {
    constexpr int rounds = 9;
    std::vector<double> ourselves;
    std::vector<double> baselines;
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        const double ours = run_case(synchronous, false, 1, 64, 300000).messages_per_second;
        const double theirs = gstreamer_rate(element);
        if (theirs < 0) return std::nullopt;
        if (theirs == 0) continue;
        ourselves.push_back(ours);
        baselines.push_back(theirs);
        ratios.push_back(ours / theirs);
    }
    if (ratios.empty()) return std::nullopt;
    return Comparison{median(ourselves), median(baselines), median(ratios)};
}

} // namespace

int main(int argc, char** argv) {
    // "--busy-machine": the whole run, baselines included, beside a busy
    // thread per core.
    const bool busy = tavin::bench::take_busy_machine_flag(argc, argv);
    std::optional<tavin::bench::Busy_machine> machine;
    if (busy) machine.emplace();
    tavin::bench::print_mode(busy, machine ? machine->threads() : 0);
    // An argument runs only the variant it names, without the baselines;
    // "ratios" runs only the comparisons with the baselines. A second one
    // runs only that number of components.
    const std::string only = argc > 1 ? argv[1] : "";
    const bool ratios_only = only == "ratios";
    const int only_components = argc > 2 ? std::atoi(argv[2]) : 0;
    // The engine's log lines go to the error stream, warnings and above.
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
    // Held for the whole run, so engines do not make them anew.
    const auto pool = tavin::ext::bst::asio::Io_service_context_singleton::instance();
    const auto timer = tavin::util::Period_timer_singleton::instance();
    auto manager = tavin::cmp::Component_manager::get_instance();
    manager->register_built_in_component(Forward_component::component_info(),
                                         [] { return std::make_shared<Forward_component>(); });
    struct Variant {
        const char* name;
        bool synchronous;
        bool statistics;
    };
    const Variant variants[] = {{"synchronous", true, false},
                                {"synchronous+statistics", true, true},
                                {"executor", false, false},
                                {"executor+statistics", false, true}};
    struct Payload {
        const char* name;
        std::size_t bytes;
        int messages;
    };
    const Payload payloads[] = {{"small", 64, 300000}, {"1MB", 1 << 20, 300000}};
    for (const auto& variant : variants)
        for (const int components : {1, 5, 20})
            for (const auto& payload : payloads) {
                if (ratios_only || (!only.empty() && only != variant.name)) continue;
                if (only_components != 0 && only_components != components) continue;
                const Result r = run_case(variant.synchronous, variant.statistics, components, payload.bytes,
                                          payload.messages);
                std::printf("engine %s %d %s %.0f %.1f %.1f\n", variant.name, components, payload.name,
                            r.messages_per_second, r.p50_us, r.p99_us);
                std::fflush(stdout);
            }
    if (!only.empty() && !ratios_only) return 0;
    const auto identity = compare(true, "identity");
    const auto queue = identity ? compare(false, "queue") : std::nullopt;
    if (!identity || !queue) {
        std::printf("baseline unavailable: gst-launch-1.0 did not run\n");
        return 0;
    }
    std::printf("baseline identity %.0f\nbaseline queue %.0f\n", identity->baseline, queue->baseline);
    std::printf("ratio synchronous %.0f %.0f %.2f\nratio executor %.0f %.0f %.2f\n", identity->ours, identity->baseline,
                identity->ratio, queue->ours, queue->baseline, queue->ratio);
    return 0;
}
