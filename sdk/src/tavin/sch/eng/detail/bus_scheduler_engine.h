#pragma once
// tavin::sch::eng::detail::Bus_scheduler_engine: the scheduler engine of
// one pipeline definition. Its graph (scheduler input pipes, components,
// scheduler output pipes) is built in the constructor and the components
// are initialised there; start, pause and stop then drive the components
// and the admission of messages from the scheduler input pipes.
//
// Messages written into a scheduler input pipe pass the front bus in the
// producer's thread and reach the engine's front node, which admits them to
// the back bus only while the engine is Running. On the back bus they are
// delivered to the connected component inputs and output pipes, inline in
// the sending thread or on the bus's executor, depending on the variant.
//
// The variants differ by the back bus's statistics policy (counting
// deliveries per path in windows driven by the process period timer, or
// nothing) and its message scheduler (synchronous or executor).
//
// Stop is a barrier for the consumers: when it returns, no delivery of the
// engine runs or starts (a message a producer was admitting, a delivery
// queued on or running on the executor, and what those emit on the way),
// so what a consumer callback uses may go. The deliveries in flight run to
// their end first (at most 10 s; past that stop logs a Warning and
// returns). Called from one of the engine's own deliveries, stop cannot
// wait for that delivery and does not wait.
//
// Thread-safe. start, stop, pause and destruction hold the engine mutex
// throughout, including every component call; the front node reads the
// run state without it while the engine runs, and takes it otherwise, so a
// message written during a start waits for it. It reaches the receivers of
// each input pipe as looked up once when the graph was built.
//
// The members are defined in bus_scheduler_engine.cpp, where the four
// variants below are compiled once, not again in every unit that names one.
//
// Lifetime: the front node's slot shares the gate (run state, mutex, input
// pipe receivers, back bus) with the engine, so a delivery under way in a
// producer's thread while the engine goes finds everything it touches
// alive, and a later one finds the gate Stopped. Destroying a Running or
// Paused engine stops its components first.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/signals2/connection.hpp>

#include "tavin/cmp/initialization_context.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/sch/base/dummy_scheduler_output_cache.h"
#include "tavin/sch/bus/back/back_bus.h"
#include "tavin/sch/bus/front/front_bus.h"
#include "tavin/sch/eng/detail/build_scheduler_graph.h"
#include "tavin/sch/eng/detail/bus_scheduler_data.h"
#include "tavin/sch/eng/detail/engine_components.h"
#include "tavin/sch/eng/pipeline_initialization_error.h"
#include "tavin/sch/scheduler_engine.h"

namespace tavin::util {
class Period_timer;
}

namespace tavin::sch::eng::detail {

template <typename Statistics_policy, typename Message_scheduler,
          typename Output_cache = base::Dummy_scheduler_output_cache>
class Bus_scheduler_engine final : public Scheduler_engine {
public:
    using Back_bus = bus::back::Back_bus<Statistics_policy, Message_scheduler>;
    using Graph = Bus_scheduler_data<Back_bus, Output_cache>;
    using Run_state = detail::Run_state;

    static constexpr bool computes_statistics = Statistics_policy::computes_statistics;

    // Builds the graph of the pipeline and initialises its components.
    // Throws what the graph builder throws, and Pipeline_initialization_error
    // when a component fails to initialise and asks to abort.
    Bus_scheduler_engine(const pb::controlmessages::v1::Pipeline& pipeline,
                         const boost::posix_time::time_duration& statistics_interval);

    // Stops the components of a Running or Paused engine and the back bus's
    // executor, then leaves the front bus.
    ~Bus_scheduler_engine() override;

    Bus_scheduler_engine(const Bus_scheduler_engine&) = delete;
    Bus_scheduler_engine& operator=(const Bus_scheduler_engine&) = delete;

    std::int32_t start() override;
    std::int32_t stop() override;
    std::int32_t pause() override;

    const Scheduler_data& data() const override { return graph_; }

    bool connection_statistics(pb::controlmessages::v1::GetConnectionStatisticsResponseMessage& response) const override;

    Run_state run_state() const { return gate_->state.load(std::memory_order_acquire); }
    const Graph& graph() const noexcept { return graph_; }
    Back_bus& back_bus() const noexcept { return *back_bus_; }
    bool has_statistics_timer_connection() const { return statistics_timer_connection_.connected(); }
    const Input_pipe_receivers& input_pipe_receivers() const noexcept { return gate_->input_pipe_receivers; }

private:
    struct Input_route {
        std::uint32_t sender;
        std::vector<typename Back_bus::Keyed_receiver> receivers;  // looked up once
    };

    // What the front node needs; shared with its slot.
    struct Gate {
        // The engine mutex: serialises the changes of state; held across
        // component calls. The front node reads state without it.
        mutable std::mutex mutex;
        std::atomic<Run_state> state{Run_state::Stopped};
        // Producers' threads inside on_front_message, which stop waits out.
        mutable std::atomic<std::uint32_t> admitting{0};
        // Written only while the graph is built.
        Input_pipe_receivers input_pipe_receivers = util::make_fnv1a_text_map<std::vector<std::uint32_t>>();
        // Per input pipe: its sender id on the back bus and its receivers,
        // looked up once.
        util::Fnv1a_text_map<Input_route> input_routes = util::make_fnv1a_text_map<Input_route>();
        std::shared_ptr<Back_bus> back_bus;
    };

    // The front node: admits a message from a scheduler input pipe to the
    // back bus while the engine runs, in the producer's thread. An input
    // pipe that feeds no connection throws std::out_of_range, which the
    // front bus drops.
    static void on_front_message(const Gate& gate, const bus::front::Message& message);
    // After the state became Stopped: waits until no delivery of the engine
    // is under way.
    void wait_for_deliveries() const;

    std::shared_ptr<Output_cache> output_cache_;
    std::shared_ptr<Back_bus> back_bus_;
    std::shared_ptr<util::Period_timer> period_timer_;
    boost::signals2::scoped_connection statistics_timer_connection_;
    Graph graph_;
    cmp::Initialization_context context_;
    std::shared_ptr<Gate> gate_;
    util::bus::Receiver_node_handle front_node_;
};

extern template class Bus_scheduler_engine<bus::back::Statistics_computer, util::bus::Synchronous_message_scheduler>;
extern template class Bus_scheduler_engine<util::bus::Dummy_statistics_computer, util::bus::Synchronous_message_scheduler>;
extern template class Bus_scheduler_engine<bus::back::Statistics_computer, util::bus::Executor_message_scheduler>;
extern template class Bus_scheduler_engine<util::bus::Dummy_statistics_computer, util::bus::Executor_message_scheduler>;

} // namespace tavin::sch::eng::detail
