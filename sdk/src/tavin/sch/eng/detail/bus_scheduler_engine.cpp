// The members of Bus_scheduler_engine and its four variants, compiled once
// here; every other unit sees the extern declarations of the header.
#include "tavin/sch/eng/detail/bus_scheduler_engine.h"

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "tavin/log/entry.h"
#include "tavin/sch/eng/detail/connect_statistics_timer.h"
#include "tavin/sch/eng/detail/fill_connection_statistics.h"
#include "tavin/util/period_timer.h"
#include "tavin/util/period_timer_singleton.h"
#include "tavin/util/exec/executor.h"

namespace tavin::sch::eng::detail {

namespace {

// The engine gate whose admission the thread is inside, if any.
const void*& admitting_gate() noexcept {
    thread_local const void* gate = nullptr;
    return gate;
}

} // namespace

template <typename Statistics_policy, typename Message_scheduler, typename Output_cache>
Bus_scheduler_engine<Statistics_policy, Message_scheduler, Output_cache>::Bus_scheduler_engine(
    const pb::controlmessages::v1::Pipeline& pipeline, const boost::posix_time::time_duration& statistics_interval)
    : output_cache_(std::make_shared<Output_cache>()), back_bus_(std::make_shared<Back_bus>()),
      gate_(std::make_shared<Gate>()) {
    if constexpr (computes_statistics) {
        back_bus_->statistics_computer().set_interval(statistics_interval);
        period_timer_ = util::Period_timer_singleton::instance();
        statistics_timer_connection_ =
            connect_statistics_timer(*check_pointer(period_timer_), back_bus_->statistics_computer(), back_bus_);
    }
    make_initialization_context(context_, graph_);
    gate_->back_bus = back_bus_;

    auto front_bus = std::make_shared<bus::front::Front_bus>();
    std::shared_ptr<Gate> gate = gate_;
    front_node_ = front_bus->add_receiver_node(
        [gate](const bus::front::Message& message) { on_front_message(*gate, message); }, 0);
    front_bus->add_receiver_for_all_types(front_node_.node_id());

    build_scheduler_graph(pipeline, output_cache_, front_bus, back_bus_, graph_, gate_->input_pipe_receivers);
    for (const auto& [name, receivers] : gate_->input_pipe_receivers)
    {
        Input_route route{back_bus_->node_id_provider().id_of(Instance_id_and_pipe_id{name, std::string()}), {}};
        for (const std::uint32_t receiver : receivers)
            route.receivers.push_back(back_bus_->keyed_receiver(route.sender, receiver));
        gate_->input_routes.emplace(name, std::move(route));
    }
    if (!initialize_components(graph_.get_components(), context_)) throw Pipeline_initialization_error();
}

template <typename Statistics_policy, typename Message_scheduler, typename Output_cache>
Bus_scheduler_engine<Statistics_policy, Message_scheduler, Output_cache>::~Bus_scheduler_engine() {
    {
        std::lock_guard lock(gate_->mutex);
        if (gate_->state != Run_state::Stopped) {
            try {
                stop_components(graph_.get_components(), log::Severity::Info);
            } catch (const std::exception& exception) {
                // A failing lookup of a component's instance id; the
                // engine goes anyway.
                log::Entry(log::Severity::Warning)
                    .write(prefix_message(Text("Scheduler engine"), Text(exception.what())));
            } catch (...) {
                log::Entry(log::Severity::Warning)
                    .write(prefix_message(Text("Scheduler engine"), Text("Unknown exception while stopping.")));
            }
            gate_->state = Run_state::Stopped;
        }
    }
    // A component emitting from a thread of its own may still hold the
    // bus; it must never be a worker of the bus that lets it go last.
    if constexpr (requires { back_bus_->scheduler().stop(); }) back_bus_->scheduler().stop();
}

template <typename Statistics_policy, typename Message_scheduler, typename Output_cache>
std::int32_t Bus_scheduler_engine<Statistics_policy, Message_scheduler, Output_cache>::start() {
    std::lock_guard lock(gate_->mutex);
    switch (gate_->state) {
    case Run_state::Running: return 1;
    case Run_state::Paused: gate_->state = Run_state::Running; return 1;
    case Run_state::Stopped: break;
    }
    if (!start_components(graph_.get_components(), context_)) return 0;
    gate_->state = Run_state::Running;
    return 1;
}

template <typename Statistics_policy, typename Message_scheduler, typename Output_cache>
std::int32_t Bus_scheduler_engine<Statistics_policy, Message_scheduler, Output_cache>::stop() {
    {
        std::lock_guard lock(gate_->mutex);
        if (gate_->state == Run_state::Stopped) return 0;
        stop_components(graph_.get_components(), log::Severity::Info);
        gate_->state = Run_state::Stopped;
    }
    // Without the engine mutex: a producer admitting a message may be
    // waiting for it.
    wait_for_deliveries();
    return 0;
}

template <typename Statistics_policy, typename Message_scheduler, typename Output_cache>
void Bus_scheduler_engine<Statistics_policy, Message_scheduler, Output_cache>::wait_for_deliveries() const {
    // From inside an admission of its own (a synchronous delivery): the
    // admission under way is the caller's, nothing can be waited for.
    if (admitting_gate() == gate_.get()) return;
    constexpr std::chrono::milliseconds limit{10000};
    const auto stopped = [this] { return gate_->state.load(std::memory_order_seq_cst) == Run_state::Stopped; };
    // Admissions first: they push onto the back bus. A start meanwhile ends
    // the wait (stop and start are the caller's to order).
    bool done = util::exec::detail::wait_until(
        [&] { return !stopped() || gate_->admitting.load(std::memory_order_seq_cst) == 0; }, limit);
    if constexpr (requires { back_bus_->scheduler().wait_idle(limit); }) {
        if (done && stopped()) done = back_bus_->scheduler().wait_idle(limit);
        // From one of the engine's own deliveries: it cannot wait for itself.
        if (!done && back_bus_->scheduler().executor().queue().on_worker()) return;
    }
    if (!done)
        log::Entry(log::Severity::Warning)
            .write(prefix_message(Text("Scheduler engine"), Text("Deliveries still run 10 s after the stop.")));
}

template <typename Statistics_policy, typename Message_scheduler, typename Output_cache>
std::int32_t Bus_scheduler_engine<Statistics_policy, Message_scheduler, Output_cache>::pause() {
    std::lock_guard lock(gate_->mutex);
    if (gate_->state == Run_state::Running) gate_->state = Run_state::Paused;
    return 0;
}

template <typename Statistics_policy, typename Message_scheduler, typename Output_cache>
bool Bus_scheduler_engine<Statistics_policy, Message_scheduler, Output_cache>::connection_statistics(
    pb::controlmessages::v1::GetConnectionStatisticsResponseMessage& response) const {
    if constexpr (computes_statistics) {
        auto& provider = back_bus_->node_id_provider();
        return fill_connection_statistics(back_bus_->statistics_computer().last_statistics(),
                                          [&provider](std::uint32_t id) { return provider.key_of(id); }, response);
    } else {
        return false;
    }
}

template <typename Statistics_policy, typename Message_scheduler, typename Output_cache>
void Bus_scheduler_engine<Statistics_policy, Message_scheduler, Output_cache>::on_front_message(const Gate& gate,
                                                                                        const bus::front::Message& message) {
    // Counted before the state is read, as stop sets the state before it
    // reads the count: stop either sees this admission or it sees Stopped.
    gate.admitting.fetch_add(1, std::memory_order_seq_cst);
    struct Admitted {
        const Gate& gate;
        const void* outer = std::exchange(admitting_gate(), &gate);
        ~Admitted() {
            admitting_gate() = outer;
            gate.admitting.fetch_sub(1, std::memory_order_seq_cst);
        }
    } admitted{gate};
    if (gate.state.load(std::memory_order_seq_cst) != Run_state::Running) {
        // Not running now: a start or stop under way decides, as before.
        std::lock_guard lock(gate.mutex);
        if (gate.state.load(std::memory_order_relaxed) != Run_state::Running) return;
    }
    const auto route = gate.input_routes.find(message.pipe_name);
    if (route == gate.input_routes.end()) throw std::out_of_range("no connection from the scheduler input pipe");
    gate.back_bus->send_keyed(route->second.sender, route->second.receivers,
                              bus::back::Message{message.message, std::string(message.pipe_name)});
}

template class Bus_scheduler_engine<bus::back::Statistics_computer, util::bus::Synchronous_message_scheduler>;
template class Bus_scheduler_engine<util::bus::Dummy_statistics_computer, util::bus::Synchronous_message_scheduler>;
template class Bus_scheduler_engine<bus::back::Statistics_computer, util::bus::Executor_message_scheduler>;
template class Bus_scheduler_engine<util::bus::Dummy_statistics_computer, util::bus::Executor_message_scheduler>;

} // namespace tavin::sch::eng::detail
