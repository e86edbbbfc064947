/*
 * Drives the start-up pipeline from published events and saves pipelines on request. Once a
 * pipeline file has been read, a slot on the event signal starts the first attempt at
 * SYSTEM_STARTED, and later state events either end the sequence or queue a retry. Anything that
 * has to wait runs as a pool job, and the shared job record lets the destructor wake such jobs and
 * wait for them. The bus handler is independent of this sequence and shares only the pipeline file
 * option with it.
 */
#include "tavin/lyr/msg/system_v2/pimpl/state_dependent_program_options_node.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/msg/system_v2/pimpl/events_service.h"
#include "tavin/msg/controlmessages/v1/pipeline_file.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::lyr::msg::system_v2::pimpl {

namespace pbc = tavin::pb::controlmessages::v1;
namespace cm = tavin::msg::controlmessages::v1;
namespace pt = boost::posix_time;
using Node = State_dependent_program_options_node;

namespace {

void log_line(log::Severity severity, const Text& text) { log::Entry(severity).write(text); }

} // namespace

// The pool jobs of the node: counted while they are inside it, woken from
// their waits when it goes.
struct Node::Jobs {
    // Jobs is held by shared_ptr, so a job still queued when the node is gone can lock this mutex
    // and read the flag.
    std::mutex mutex;  // guards stopping and running
    std::condition_variable changed;
    // Set once, by the destructor, and never cleared.
    bool stopping = false;
    // Counts jobs that have passed the stopping check, not those still queued in the pool.
    int running = 0;
};

Node::State_dependent_program_options_node()
    : pipeline_option(make_pipeline_option()), start_option(make_start_option()), delay_option(make_delay_option()),
      persistent_option(make_persistent_option()), jobs_(std::make_shared<Jobs>()) {}

// The order matters. Bus messages and events are shut out first, so no handler is left to post
// work; then stopping is set and the waiting jobs are woken. Jobs hold a plain pointer to the
// node, so its members must not go before running reaches 0.
Node::~State_dependent_program_options_node() {
    detach();
    connection_.disconnect();
    event_gate_->close();
    std::unique_lock lock(jobs_->mutex);
    jobs_->stopping = true;
    jobs_->changed.notify_all();
    jobs_->changed.wait(lock, [this] { return jobs_->running == 0; });
}

const std::string& Node::service_id() {
    static const std::string id = "STATE_DEP_PROG_OPT_NODE";
    return id;
}

po::Option<boost::filesystem::path> Node::make_pipeline_option() {
    po::Option<boost::filesystem::path> option{"pipeline", {},
                                               Text("A V2 tvp file containing a pipeline to set at start-up.")};
    // The value is an empty path until the option is given, so users of it check is_set first.
    option.no_default = true;
    return option;
}

po::Option<bool> Node::make_start_option() {
    return {"start-pipeline", false, Text("Start the pipeline after it is set.")};
}

po::Option<pt::time_duration> Node::make_delay_option() {
    return {"start-pipeline-delay", pt::seconds(0),
            Text("Start the pipeline with the specified delay after it is set.")};
}

po::Option<bool> Node::make_persistent_option() {
    return {"persistent-pipeline", false, Text("Allow user to save pipeline on embedded device.")};
}

void Node::register_on(std::shared_ptr<sys::System_bus> bus) {
    attach(service_id(), std::move(bus), {pbc::PERSIST_PIPELINE});
}

void Node::prepare_start_up_pipeline(Events_service& events) {
    if (!pipeline_option.is_set || pipeline_option.value.empty()) return;
    // Read before the slot is connected, because on_event may need the pipeline as soon as events
    // arrive.
    pipeline_ = cm::read_pipeline_file(pipeline_option.value.string());
    if (!pipeline_) {
        log_line(log::Severity::Warning, format(Text::format("Error parsing pipeline from file '%s'."),
                                                pipeline_option.value.string()));
        return;
    }
    // The slot may still be called by a thread that is already emitting when the node disconnects.
    // It therefore holds only a weak reference to the gate and touches the node only from inside
    // it.
    std::weak_ptr<sys::detail::Delivery_gate> gate = event_gate_;
    connection_ = events.event_signal().connect([this, gate](const Control_message_safe& message) {
        if (const auto open = gate.lock()) open->pass([&] { on_event(message); });
    });
}

// Runs in the publishing thread with the message's read lock and the event gate held, so it must
// not wait. The destructor sets stopping only after the gate has closed, so a wait in here would
// not be woken and would hold the destructor up for its full length.
void Node::on_event(const Control_message_safe& message) {
    if (!message) return;
    const auto reader = message->read();
    for (const auto& event : reader->events()) {
        if (event.type() == pbc::events::SYSTEM_STARTED) {
            attempts_ = 0;
            // Set before the request leaves, since send_set_pipeline checks it and the resulting
            // state events are ignored while it is false.
            setting_ = true;
            send_set_pipeline(0);
            continue;
        }
        // State events outside an attempt, such as those before SYSTEM_STARTED, are none of this
        // node's business.
        if (event.type() != pbc::events::NEW_PIPELINE_STATE || !event.has_newpipelinestateevent() || !setting_)
            continue;
        const auto state = event.newpipelinestateevent().state();
        if (state == pbc::events::NewPipelineStateEventMessage::RUNNINGSTATE_INITIALIZED) {
            // Cleared first, so a retry still waiting in the pool sends nothing when it wakes.
            setting_ = false;
            if (start_option.value) post([this] { start_pipeline_after_delay(); });
            // The sequence runs once: after this a later SYSTEM_STARTED no longer reaches the
            // node.
            stop_following();
        } else if (state == pbc::events::NewPipelineStateEventMessage::RUNNINGSTATE_NO_PIPELINE) {
            // Counts failures, not sends. The first failure gives 1 and queues a second attempt;
            // the fifth gives 5, equal to max_attempts, and ends the sequence. The local copy
            // keeps the log text and the comparison on the same number.
            const std::uint32_t attempts = ++attempts_;
            log_line(log::Severity::Error,
                     format(Text::format("Error setting the initial pipeline on attempt %s of %s."),
                            std::to_string(attempts), std::to_string(max_attempts)));
            if (attempts >= max_attempts) {
                setting_ = false;
                stop_following();
            } else {
                post([this] { send_set_pipeline(1); });
            }
        }
    }
}

void Node::stop_following() { connection_.disconnect(); }

void Node::send_set_pipeline(double seconds) {
    // With 0 seconds there is no wait, which is what lets on_event call this directly; 1 second
    // becomes 1000000 microseconds.
    if (seconds > 0 && !wait(pt::microseconds(static_cast<std::int64_t>(seconds * 1e6)))) return;
    // Checked again after the wait, because the pipeline may have been initialised meanwhile.
    // Despite its name, reply sends out a new request here.
    if (setting_ && attempts_ < max_attempts) reply(make_set_pipeline_request());
}

void Node::start_pipeline_after_delay() {
    const pt::time_duration delay = delay_option.value;
    // Only delays of a second or more are announced; shorter ones are still waited for.
    if (delay >= pt::seconds(1))
        log_line(log::Severity::Info, format(Text::format("Waiting for %s before starting pipeline..."),
                                             pt::to_simple_string(delay)));
    if (delay > pt::seconds(0) && !wait(delay)) return;
    reply(make_start_pipeline_request());
}

sys::Message_ptr Node::make_request(int type, const std::function<void(pbc::MessageBase&)>& fill) {
    auto control = std::make_shared<pbc::MessageBase>();
    auto* request = control->mutable_request();
    // The counter is atomic, so requests made at once by an event thread and a pool job get
    // different ids.
    request->set_id(requests_.next());
    request->set_type(static_cast<pbc::MessageType>(type));
    // Filled before it is shared: no lock of the new message is taken while
    // the caller may hold the event gate.
    if (fill) fill(*control);
    auto message = std::make_shared<sys::Message>(std::make_shared<Control_message_holder>(std::move(control)));
    message->broadcast = true;
    message->node_id = node_id();
    return message;
}

sys::Message_ptr Node::make_set_pipeline_request() {
    return make_request(pbc::SET_PIPELINE, [this](pbc::MessageBase& control) {
        auto* extension =
            control.mutable_request()->MutableExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest);
        // Copied for each request, because the pipeline read from the file is shared as const and
        // is needed again for a retry.
        if (pipeline_) *extension->mutable_pipeline() = *pipeline_;
    });
}

sys::Message_ptr Node::make_start_pipeline_request() { return make_request(pbc::START_PIPELINE); }

// Checks stopping twice: here to avoid queuing useless work, and again in the pool thread, since
// the node may have gone while the job was queued. The second check and the increment share one
// lock, so the destructor either sees the job counted or the job sees stopping and never touches
// the node.
void Node::post(std::function<void()> job) {
    {
        std::lock_guard lock(jobs_->mutex);
        if (jobs_->stopping) return;
    }
    std::shared_ptr<Jobs> jobs = jobs_;
    ext::bst::asio::Io_service_context_singleton::instance()->post_blocking([jobs, job = std::move(job)] {
        {
            std::lock_guard lock(jobs->mutex);
            if (jobs->stopping) return;
            ++jobs->running;
        }
        // A standard exception is logged here, so it neither reaches the pool nor skips the
        // decrement below.
        try {
            job();
        } catch (const std::exception& error) {
            log_line(log::Severity::Warning,
                     format(Text::format("State_dependent_program_options_node: %s"), error.what()));
        }
        std::lock_guard lock(jobs->mutex);
        --jobs->running;
        // Wakes the destructor, and also jobs in wait, which check their own condition and go on
        // waiting.
        jobs->changed.notify_all();
    });
}

bool Node::wait(pt::time_duration duration) {
    std::unique_lock lock(jobs_->mutex);
    // wait_for returns the condition's value: true once stopping is set, false when the time ran
    // out. Negated, a full wait gives true and a departing node gives false.
    return !jobs_->changed.wait_for(lock, std::chrono::microseconds(duration.total_microseconds()),
                                    [this] { return jobs_->stopping; });
}

void Node::receive(const sys::Message_ptr& message) {
    if (!message || !message->message || message->is_response) return;
    {
        auto writer = message->message->write();
        // A message that already carries a response is left alone, so no second answer is added.
        if (!writer->has_request() || writer->has_response()) return;
        std::optional<std::string> failure;
        if (writer->request().type() == pbc::PERSIST_PIPELINE) {
            try {
                failure = persist_pipeline(*writer);
            } catch (const std::exception& error) {
                log_line(log::Severity::Warning,
                         format(Text::format("State_dependent_program_options_node: %s"), error.what()));
                // The exception text becomes the response error, so the sender gets an answer even
                // when saving throws.
                failure = error.what();
            }
        }
        // Reached for requests of other types too, which get a response without an error.
        auto& response = cm::mutable_response_for_request(*writer);
        if (failure) cm::add_response_error(response, *failure);
    }
    // Sent after the block has released the write lock, so a receiver can lock the message.
    reply(message);
}

// Returns nullopt on success. The checks run from the general to the particular, so the sender
// learns the first reason that applies: saving disabled, no file option, empty path, then a failed
// write.
std::optional<std::string> Node::persist_pipeline(const pbc::MessageBase& message) {
    const auto refuse = [](log::Severity severity, const char* text) {
        log_line(severity, Text(text));
        return std::optional<std::string>(text);
    };
    if (!persistent_option.value)
        return refuse(log::Severity::Warning, "Application was started with persistent pipelines disabled - "
                                              "pipeline was not saved to device.");
    if (!pipeline_option.is_set)
        return refuse(log::Severity::Error,
                      "Application was started without pipeline file - pipeline was not saved to device.");
    if (pipeline_option.value.empty())
        return refuse(log::Severity::Error, "Pipeline file option empty - pipeline was not saved to device.");
    const auto& request = message.request();
    const pbc::Pipeline& pipeline =
        request.HasExtension(pbc::PersistPipelineRequestMessage::PersistPipelineRequest)
            ? request.GetExtension(pbc::PersistPipelineRequestMessage::PersistPipelineRequest).pipeline()
            : pbc::Pipeline::default_instance();
    if (!cm::write_pipeline_file(pipeline, pipeline_option.value.string()))
        return refuse(log::Severity::Error, "Failed to serialize pipeline to file on device.");
    log_line(log::Severity::Info, Text("Pipeline written to " + pipeline_option.value.string()));
    return std::nullopt;
}

} // namespace tavin::lyr::msg::system_v2::pimpl
