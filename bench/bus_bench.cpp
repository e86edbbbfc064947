// Throughput of the message paths: pipe hops, bus sends and executor
// deliveries, each next to a baseline measured in the same run (a direct
// std::function call, or a boost::asio::thread_pool of 5 threads).
// "--busy-machine" runs them all beside a busy thread per core; the
// executor's ratio to the thread pool is printed after the table.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "tavin/contracts/pipe_implementation.h"
#include "tavin/util/bus/dummy_statistics_computer.h"
#include "tavin/util/bus/message_bus.h"
#include "tavin/util/bus/simple_node_id_provider.h"
#include "tavin/util/bus/synchronous_message_scheduler.h"
#include "tavin/util/exec/executor.h"

#include "support/benchmark_main.h"

namespace {

struct Payload {
    int type = 0;
    std::int64_t value = 0;
};
using Message = std::shared_ptr<const Payload>;
using Pipe = tavin::contracts::Pipe_implementation<Message>;

struct Type_extractor {
    int operator()(const Message& m) const { return m->type; }
};
using Bus = tavin::util::bus::Message_bus<Message, int, Type_extractor, tavin::util::bus::Simple_node_id_provider,
                                          tavin::util::bus::Dummy_statistics_computer,
                                          tavin::util::bus::Synchronous_message_scheduler>;

// Baseline: as many direct std::function calls as the measured path makes
// receiver calls.
void direct_function_call(benchmark::State& state) {
    const auto calls = state.range(0);
    std::int64_t sum = 0;
    std::vector<std::function<void(const Message&)>> receivers(
        calls, [&sum](const Message& m) { sum += m->value; });
    const auto message = std::make_shared<const Payload>(Payload{0, 1});
    for (auto _ : state) {
        for (auto& receive : receivers) receive(message);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(direct_function_call)->ArgName("calls")->Arg(1)->Arg(5)->Arg(20);

// Out -> In.
void pipe_hop_out_to_in(benchmark::State& state) {
    auto out = std::make_shared<Pipe>("p", tavin::contracts::out_direction);
    auto in = std::make_shared<Pipe>("p", tavin::contracts::in_direction);
    std::int64_t sum = 0;
    in->flow_model()->set_receiver([&sum](const Message& m) { sum += m->value; });
    in->connect(*out, {});
    const auto message = std::make_shared<const Payload>(Payload{0, 1});
    auto& model = *out->flow_model();
    for (auto _ : state) {
        model.send(message);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(pipe_hop_out_to_in);

// Out -> Forward x n -> In, every Forward pipe with an owner receiver.
void pipe_chain_out_forward_in(benchmark::State& state) {
    const auto forwards = state.range(0);
    std::vector<std::shared_ptr<Pipe>> pipes;
    pipes.push_back(std::make_shared<Pipe>("p", tavin::contracts::out_direction));
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < forwards; ++i) {
        pipes.push_back(std::make_shared<Pipe>("p", tavin::contracts::forward_direction));
        pipes.back()->flow_model()->set_receiver([&sum](const Message& m) { sum += m->value; });
    }
    pipes.push_back(std::make_shared<Pipe>("p", tavin::contracts::in_direction));
    pipes.back()->flow_model()->set_receiver([&sum](const Message& m) { sum += m->value; });
    for (std::size_t i = 1; i < pipes.size(); ++i) pipes[i]->connect(*pipes[i - 1], {});
    const auto message = std::make_shared<const Payload>(Payload{0, 1});
    auto& model = *pipes.front()->flow_model();
    for (auto _ : state) {
        model.send(message);
        benchmark::DoNotOptimize(sum);
    }
    if (sum != static_cast<std::int64_t>(state.iterations()) * (forwards + 1)) state.SkipWithError("lost messages");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(pipe_chain_out_forward_in)->ArgName("forwards")->Arg(1)->Arg(3)->Arg(10);

// One send on a synchronous bus reaching n receivers of the message's type.
void bus_send_synchronous(benchmark::State& state) {
    const auto receivers = state.range(0);
    Bus bus;
    std::int64_t sum = 0;
    std::vector<tavin::util::bus::Receiver_node_handle> handles;
    for (std::int64_t i = 0; i < receivers; ++i) {
        handles.push_back(bus.add_receiver_node([&sum](const Message& m) { sum += m->value; }, 0));
        bus.add_receiver(handles.back().node_id(), {1});
    }
    const auto message = std::make_shared<const Payload>(Payload{1, 1});
    for (auto _ : state) {
        benchmark::DoNotOptimize(bus.send(message));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bus_send_synchronous)->ArgName("receivers")->Arg(1)->Arg(5)->Arg(20);

constexpr int tasks_per_iteration = 20000;

// Counts finished tasks; the last one wakes the waiting benchmark thread.
struct Completion {
    std::atomic<int> done{0};
    int target = 0;

    void finish_one() {
        if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == target) done.notify_one();
    }
    void wait() {
        for (int seen = done.load(std::memory_order_acquire); seen < target; seen = done.load(std::memory_order_acquire))
            done.wait(seen, std::memory_order_acquire);
    }
};

// The executor's Smart queue fed from one thread with deliveries of n
// senders (kind 0, one receiver per sender); after a refused push the
// producer waits for room (Executor::wait_for_room: it runs its sender's
// oldest ready tasks itself, or sleeps when none is ready) and pushes
// again, as the limit of 10 waiting tasks per sender throttles it.
void executor_throughput(benchmark::State& state) {
    const auto senders = static_cast<std::uint32_t>(state.range(0));
    tavin::util::exec::Executor<tavin::util::exec::Smart<std::uint32_t, 10, 1>, 5> executor;
    Completion completion;
    completion.target = tasks_per_iteration;
    std::int64_t refused = 0;
    for (auto _ : state) {
        completion.done.store(0);
        for (int i = 0; i < tasks_per_iteration; ++i) {
            const std::uint32_t sender = static_cast<std::uint32_t>(i) % senders;
            while (!executor.push([&completion] { completion.finish_one(); }, sender, sender, 0)) {
                ++refused;
                if (!executor.wait_for_room(sender)) {
                    state.SkipWithError("the executor stopped");
                    return;
                }
            }
        }
        completion.wait();
    }
    state.counters["refused_pushes"] = benchmark::Counter(static_cast<double>(refused), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * tasks_per_iteration);
}
BENCHMARK(executor_throughput)->ArgName("senders")->Arg(1)->Arg(5)->Arg(50)->UseRealTime();

// Baseline: the same tasks posted to a boost::asio::thread_pool of 5 threads.
void asio_thread_pool_throughput(benchmark::State& state) {
    boost::asio::thread_pool pool(5);
    Completion completion;
    completion.target = tasks_per_iteration;
    for (auto _ : state) {
        completion.done.store(0);
        for (int i = 0; i < tasks_per_iteration; ++i) boost::asio::post(pool, [&completion] { completion.finish_one(); });
        completion.wait();
    }
    pool.join();
    state.SetItemsProcessed(state.iterations() * tasks_per_iteration);
}
BENCHMARK(asio_thread_pool_throughput)->UseRealTime();

} // namespace

TAVIN_BENCHMARK_MAIN_WITH_RATIOS({
    {"executor_throughput/senders:1/real_time", "asio_thread_pool_throughput/real_time"},
    {"executor_throughput/senders:5/real_time", "asio_thread_pool_throughput/real_time"},
    {"executor_throughput/senders:50/real_time", "asio_thread_pool_throughput/real_time"},
});
