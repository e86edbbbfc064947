#pragma once
// tavin::sch::Scheduler_engine: the running form of one pipeline
// definition. It owns the graph of components and scheduler pipes, starts,
// pauses and stops the components, and reports connection statistics.

#include <cstdint>

namespace tavin::pb::controlmessages::v1 {
class GetConnectionStatisticsResponseMessage;
}

namespace tavin::sch {

class Scheduler_data;

class Scheduler_engine {
public:
    virtual ~Scheduler_engine() = default;

    // Starts the components and opens delivery; 1 when the engine runs
    // afterwards, 0 when starting failed.
    virtual std::int32_t start() = 0;
    // Stops delivery and the components; the result carries no meaning.
    virtual std::int32_t stop() = 0;
    // Stops admitting messages from scheduler input pipes; the result
    // carries no meaning.
    virtual std::int32_t pause() = 0;
    // The engine's graph, valid as long as the engine lives.
    virtual const Scheduler_data& data() const = 0;
    // Adds the message and byte rates of every path of the last completed
    // statistics window to the response. False, adding nothing, when the
    // engine computes no statistics.
    virtual bool connection_statistics(pb::controlmessages::v1::GetConnectionStatisticsResponseMessage& response) const = 0;
};

} // namespace tavin::sch
