#pragma once
// tavin::lyr::msg::system_v2::pimpl::State_dependent_program_options_node:
// "STATE_DEP_PROG_OPT_NODE" on the server's system bus, the node behind the
// start-up options of a server:
//   - "v2-pipeline" names a pipeline file. Once the system reports
//     SYSTEM_STARTED the node sends SET_PIPELINE with that pipeline; a
//     NEW_PIPELINE_STATE of NO_PIPELINE makes it try again one second
//     later, five attempts in all. With "v2-start-pipeline" on, the
//     INITIALIZED state makes it send START_PIPELINE after
//     "v2-start-pipeline-delay".
//   - With "v2-persistent-pipeline" on, PERSIST_PIPELINE writes the
//     request's pipeline to the file of "v2-pipeline", read at the next
//     start. When the pipeline is not written the response says why in a
//     ResponseError, with the text that is logged.
// The node follows what its requests did only through the events the event
// service publishes.
//
// Thread-safe. Events arrive in the publishing threads; the first
// SET_PIPELINE after SYSTEM_STARTED leaves from there, retries and the
// delayed start wait as blocking jobs on the process pool. The setting
// flag, the attempt count and the request counter are atomic. The
// destructor closes the event gate (waiting for a running handler), wakes
// the waiting jobs and waits until none is left inside the node.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/path.hpp>

#include "tavin/core/control_message_safe.h"
#include "tavin/core/signal.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/msg/controlmessages/v1/request_counter.h"
#include "tavin/po/option.h"

namespace tavin::pb::controlmessages::v1 {
class MessageBase;
class Pipeline;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::lyr::msg::system_v2::pimpl {

class Events_service;

class State_dependent_program_options_node : public sys::Node<State_dependent_program_options_node, sys::System_bus> {
public:
    // Attempts of SET_PIPELINE after one SYSTEM_STARTED.
    static constexpr std::uint32_t max_attempts = 5;

    State_dependent_program_options_node();
    ~State_dependent_program_options_node();

    // "STATE_DEP_PROG_OPT_NODE".
    static const std::string& service_id();

    // The option records, as the constructor makes them (the layer's group
    // registers them too): "pipeline" (a path without default),
    // "start-pipeline", "start-pipeline-delay" (not negative, default 0)
    // and "persistent-pipeline".
    static po::Option<boost::filesystem::path> make_pipeline_option();
    static po::Option<bool> make_start_option();
    static po::Option<boost::posix_time::time_duration> make_delay_option();
    static po::Option<bool> make_persistent_option();

    // Reads the pipeline file of "pipeline" and, when it gives a pipeline,
    // follows the events of the service. Logs "Error parsing pipeline from
    // file '%s'." (Warning) when it gives none; nothing happens without the
    // option. Called once, after the options are loaded.
    void prepare_start_up_pipeline(Events_service& events);

    // Registers the node for PERSIST_PIPELINE.
    void register_on(std::shared_ptr<sys::System_bus> bus);

    // The system-bus handler: answers every pending request, persisting the
    // pipeline of a PERSIST_PIPELINE first.
    void receive(const sys::Message_ptr& message);
    // The handler of published events.
    void on_event(const Control_message_safe& message);

    // Whether the node holds a start-up pipeline and still follows events.
    bool following_events() const noexcept { return connection_.connected(); }

    po::Option<boost::filesystem::path> pipeline_option;
    po::Option<bool> start_option;
    po::Option<boost::posix_time::time_duration> delay_option;
    po::Option<bool> persistent_option;

private:
    struct Jobs;

    // Writes the pipeline; the text of the failure when it was not written.
    std::optional<std::string> persist_pipeline(const pb::controlmessages::v1::MessageBase& message);
    void send_set_pipeline(double seconds);
    void start_pipeline_after_delay();
    sys::Message_ptr make_set_pipeline_request();
    sys::Message_ptr make_start_pipeline_request();
    sys::Message_ptr make_request(int type, const std::function<void(pb::controlmessages::v1::MessageBase&)>& fill = {});
    // Runs the job on the process pool as one that may block, unless the
    // node is going.
    void post(std::function<void()> job);
    // Waits for the duration; false when the node goes meanwhile.
    bool wait(boost::posix_time::time_duration duration);
    void stop_following();

    std::shared_ptr<const pb::controlmessages::v1::Pipeline> pipeline_;
    std::atomic<bool> setting_{false};
    std::atomic<std::uint32_t> attempts_{0};
    tavin::msg::controlmessages::v1::Request_counter requests_;
    std::shared_ptr<Jobs> jobs_;
    // Lets published events into on_event until the node goes.
    std::shared_ptr<sys::detail::Delivery_gate> event_gate_ = std::make_shared<sys::detail::Delivery_gate>();
    Scoped_connection connection_;
};

} // namespace tavin::lyr::msg::system_v2::pimpl
