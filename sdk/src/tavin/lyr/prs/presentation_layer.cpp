/*
 * Stands between the application and the transducers: messages arrive through pipes, are turned
 * into calls on transducers kept by name, and what travels on the message bus goes out to the
 * application. The working data sits in a shared State, which the pipe and timer handlers reach
 * through weak references. A catalogue answer renews the command node and sets the playback clock
 * to live; a recording location leads to a pipeline request and an answer. Control messages have
 * no effect on the State until start is called.
 */
#include "tavin/lyr/prs/presentation_layer.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/property_tree/json_parser.hpp>

#include "tavin/log/entry.h"
#include "tavin/lyr/msg/sys/timer_connection.h"
#include "tavin/lyr/prs/command_node.h"
#include "tavin/lyr/prs/playback_clock_node.h"
#include "tavin/lyr/prs/transducer.h"
#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/msg/controlmessages/v1/control_message_historian.h"
#include "tavin/msg/controlmessages/v1/pipeline_file.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/util/period_timer_singleton.h"

namespace tavin::lyr::prs {
namespace {

namespace fs = std::filesystem;
namespace pbc = pb::controlmessages::v1;
namespace cm = tavin::msg::controlmessages::v1;
using Catalog_ptr = std::shared_ptr<pbc::OutputCatalog>;

// The id that make_set_pipeline_request puts into the requests it makes.
constexpr std::int32_t set_pipeline_request_id = 12345667;
// The scan of a recording location ends once more pipeline files than this
// were accepted.
constexpr int accepted_pipeline_files = 10;
const char* const private_key_setting = "private-key";

void debug(const char* text) { log::Entry(log::Severity::Debug).write(Text(text)); }

// The tree with the value of every "private-key" replaced by "***".
Settings hide_private_keys(Settings tree) {
    // Children with other names are searched in turn, so a key nested several levels deep is found
    // too. The tree is a by-value parameter, so the caller's settings keep their real values.
    for (auto& [key, child] : tree) {
        if (key == private_key_setting)
            child.put_value("***");
        else
            child = hide_private_keys(std::move(child));
    }
    return tree;
}

// Hiding comes before writing, because the text goes to the debug log.
std::string settings_text(const Settings& settings) {
    std::ostringstream text;
    boost::property_tree::write_json(text, hide_private_keys(settings), true);
    return text.str();
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_bytes(const fs::path& path) {
    // Binary mode leaves line ends as they are, which the byte comparison needs. A stream that
    // turns bad while reading gives nothing, so a partly read file is not compared as if it were
    // whole; an empty file gives an empty string, which is a valid value.
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return bytes;
}

// The "pipeline.tvp" that the recordings of a location share: the first one
// found, in name order of the recording directories, that the next ones
// match byte for byte. A differing file is reported on standard output and
// passed over; one that cannot be read is passed over silently.
fs::path find_location_pipeline(const fs::path& location) {
    std::vector<fs::path> entries;
    std::error_code error;
    // These overloads report through the error code instead of throwing a filesystem error. A
    // location that cannot be listed gives no entries, and a listing that breaks off leaves those
    // gathered so far.
    for (fs::directory_iterator it(location, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    // A directory iterator gives its entries in no fixed order, while the result depends on which
    // file comes first.
    std::sort(entries.begin(), entries.end());

    // Moves on to each accepted file. Example: directories a, b and c hold pipeline files and the
    // one in b differs; a is accepted, b is reported, c is compared with a and accepted, and the
    // path in c is returned. Its bytes equal those of the first.
    fs::path found;
    int accepted = 0;
    for (const auto& entry : entries) {
        if (!fs::is_directory(entry, error)) continue;
        const fs::path candidate = entry / "pipeline.tvp";
        if (!fs::exists(candidate, error)) continue;
        if (!found.empty()) {
            const auto first = read_bytes(found);
            const auto next = read_bytes(candidate);
            if (!first || !next) continue;
            if (*first != *next) {
                std::cout << "Error " << entry.string() << '\n' << std::flush;
                continue;
            }
        }
        found = candidate;
        // The eleventh accepted file makes the counter 11, and 11 > 10 ends the loop. Files passed
        // over do not count.
        if (++accepted > accepted_pipeline_files) break;
    }
    return found;
}

// A file that cannot be read as a pipeline does not stop the caller: the exception becomes a
// warning in the log and a null pointer, which set_recording_location treats like a location
// without a pipeline.
std::shared_ptr<pbc::Pipeline> read_location_pipeline(const fs::path& file) {
    try {
        return cm::read_pipeline_file(file);
    } catch (const std::exception& e) {
        log::Entry(log::Severity::Warning).write(format(Text::format("%s: %s"), "Presentation_layer", e.what()));
        return nullptr;
    }
}

// Copies the pipeline into the request, so the message does not depend on the caller's object
// after it has been sent.
Control_message_safe make_set_pipeline_request(const pbc::Pipeline& pipeline) {
    auto message = std::make_shared<pbc::MessageBase>();
    auto& request = cm::set_request(*message, set_pipeline_request_id, pbc::SET_PIPELINE);
    *request.MutableExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest)->mutable_pipeline() = pipeline;
    return std::make_shared<Control_message_holder>(std::move(message));
}

// What the layer takes from a control message, read under its lock.
struct Control_news {
    bool catalog_answer = false;
    Catalog_ptr catalog;  // a copy; empty for an answer without one
    bool pipeline_stopped = false;
};

// The catalogue is copied because the caller's read access to the message ends with the call. A
// catalogue answer without a catalogue still sets catalog_answer, which is what lets the layer
// clear the previous one.
Control_news read_news(const pbc::MessageBase& message) {
    Control_news news;
    if (message.has_response() && cm::response_type(message) == pbc::GET_OUTPUT_CATALOG) {
        news.catalog_answer = true;
        const auto& response = message.response();
        if (response.HasExtension(pbc::GetOutputCatalogResponseMessage::GetOutputCatalogResponse)) {
            const auto& answer = response.GetExtension(pbc::GetOutputCatalogResponseMessage::GetOutputCatalogResponse);
            if (answer.has_catalog()) news.catalog = std::make_shared<pbc::OutputCatalog>(answer.catalog());
        }
    }
    // Only the first pipeline-state event counts.
    for (const auto& event : message.events()) {
        // Events of other types do not end the search. If one message brings a state other than
        // stopped and then a stopped one, pipeline_stopped stays false.
        if (event.type() != pbc::events::NEW_PIPELINE_STATE || !event.has_newpipelinestateevent()) continue;
        news.pipeline_stopped = event.newpipelinestateevent().state() ==
                                pbc::events::NewPipelineStateEventMessage::RUNNINGSTATE_STOPPED;
        break;
    }
    return news;
}

} // namespace

// What the handlers work on. No method here holds mutex and nodes_mutex together: where both are
// needed, one is taken, the pointer copied out and the lock released before the other is taken.
// There is therefore no order between them, and nesting them would need one.
struct Presentation_layer::State {
    explicit State(std::shared_ptr<tsfc::Combined_transformer_factory> factory);

    void on_presentation_message(const Message_ptr& message);
    void on_control_message(const Control_message_safe& message);
    void on_period_tick(const boost::posix_time::ptime& time);

    void set_output_catalog(Catalog_ptr catalog);
    void refresh_playback_nodes();
    void create_command_node();
    void drop_command_node();
    void set_recording_location(const Message& message);

    // Calls the function on every transducer in name order, under `mutex`.
    template <typename Function>
    void for_each_transducer(Function function) {
        // The function runs with the mutex held, so it must not come back to something that takes
        // it, such as get_transducer.
        std::lock_guard lock(mutex);
        for (const auto& [name, transducer] : transducers) function(*transducer);
    }

    const std::shared_ptr<tsfc::Combined_transformer_factory> transformer_factory;
    const std::shared_ptr<Message_bus> bus = std::make_shared<Message_bus>();
    util::bus::Receiver_node_handle bus_node;
    std::atomic<bool> started{false};
    cm::Control_message_historian historian;
    std::shared_ptr<Presentation_message_pipe> message_out_pipe;
    std::shared_ptr<Presentation_message_pipe> message_in_pipe;
    std::shared_ptr<contracts::Control_message_pipe> control_pipe;
    std::shared_ptr<contracts::Control_message_pipe> control_request_pipe;
    Pipe_container pipes{"Presentation_layer"};
    msg::sys::Timer_connection tick_connection;

    std::mutex mutex;  // guards the three below; held while handing something to every transducer
    std::weak_ptr<Scheduler_engine_access> scheduler_engine_access;
    std::map<std::string, std::shared_ptr<Transducer>> transducers;
    boost::posix_time::ptime last_sweep = boost::posix_time::microsec_clock::universal_time();

    // Written by the control-pipe handler (the first three) and the
    // application's thread (the location), one message at a time; guarded
    // only for readers elsewhere, never held while calling out.
    mutable std::mutex nodes_mutex;
    Catalog_ptr output_catalog;
    std::shared_ptr<Command_node> command_node;
    std::shared_ptr<Playback_clock_node> playback_clock;
    fs::path recording_location;

    Settings settings;
    fs::path settings_path;
};

// When no settings can be read, empty ones are used and construction goes on.
Presentation_layer::State::State(std::shared_ptr<tsfc::Combined_transformer_factory> factory)
    : transformer_factory(std::move(factory)) {
    settings_path = settings_file_path().string();
    settings = read_settings_file(settings_path.string()).value_or(Settings());
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("Apply presentation settings: %s"), settings_text(settings)));

    message_out_pipe = make_presentation_message_pipe("prs_message_pipe", 4);
    message_in_pipe = make_presentation_message_pipe("prs_message_pipe", 2);
    control_pipe = contracts::make_control_message_historian_pipe("control_pipe", historian);
    control_request_pipe = contracts::make_control_message_pipe("control_request_pipe", 6);
    // Two of the pipes share the name "prs_message_pipe"; they enter the container with different
    // numbers, the outgoing one with 0 and the incoming one with 1.
    pipes.add_pipe(message_out_pipe, 0);
    pipes.add_pipe(control_pipe, 0);
    pipes.add_pipe(message_in_pipe, 1);
    pipes.add_pipe(control_request_pipe, 1);
}

// A recording location is handled by the layer itself and does not go on the bus. Other messages
// are sent there with the id of the layer's own node.
void Presentation_layer::State::on_presentation_message(const Message_ptr& message) {
    if (!message) return;
    if (message->type == Message_type::set_recording_location)
        set_recording_location(*message);
    else
        bus->send(message, bus_node.node_id());
}

// The catalogue is handled before the pipeline state. A message that brings both first makes a new
// command node and then drops it, so a stopped pipeline ends up without one. A message that comes
// before start is ignored here and not kept for later.
void Presentation_layer::State::on_control_message(const Control_message_safe& message) {
    if (!started.load(std::memory_order_acquire) || !message) return;
    const Control_news news = read_news(*message->read());
    if (news.catalog_answer) {
        // Has to come before the refresh, because create_command_node connects by the stored
        // catalogue.
        set_output_catalog(news.catalog);
        refresh_playback_nodes();
    }
    if (news.pipeline_stopped) {
        drop_command_node();
        std::shared_ptr<Playback_clock_node> clock;
        {
            std::lock_guard lock(nodes_mutex);
            // Copied under the lock and used after it, since reset_to_live calls out of the layer.
            clock = playback_clock;
        }
        if (clock) clock->reset_to_live();
    }
}

void Presentation_layer::State::set_output_catalog(Catalog_ptr catalog) {
    {
        std::lock_guard lock(nodes_mutex);
        output_catalog = catalog;
    }
    // An answer without catalogue resets the transducers' too, so that no
    // source is matched against the previous system's catalogue.
    for_each_transducer([&catalog](Transducer& transducer) { transducer.set_output_catalog(catalog); });
}

// The command node is dropped and made anew at each catalogue answer, because it is connected by
// one particular catalogue. The playback clock is made at the first answer and afterwards only set
// back to live, so the transducers can keep the one they were given.
void Presentation_layer::State::refresh_playback_nodes() {
    drop_command_node();
    create_command_node();
    std::shared_ptr<Playback_clock_node> clock;
    {
        std::lock_guard lock(nodes_mutex);
        clock = playback_clock;
    }
    if (clock) {
        clock->reset_to_live();
        return;
    }
    clock = Playback_clock_node::create(settings, bus);
    {
        std::lock_guard lock(nodes_mutex);
        playback_clock = clock;
    }
    for_each_transducer([&clock](Transducer& transducer) { transducer.set_clock(clock); });
}

// Leaves the layer without a command node in three cases: no engine access, no catalogue, or a
// connection that fails. The node is stored only once connected, so command_node() does not hand
// out one that is not.
void Presentation_layer::State::create_command_node() {
    std::shared_ptr<Scheduler_engine_access> access;
    {
        std::lock_guard lock(mutex);
        // Empty both when no access was set and when the engine has gone. The strong copy keeps
        // the access alive while the node connects.
        access = scheduler_engine_access.lock();
    }
    if (!access) {
        debug("No need to create command node, because connected to remote backend.");
        return;
    }
    Catalog_ptr catalog;
    {
        std::lock_guard lock(nodes_mutex);
        catalog = output_catalog;
    }
    if (!catalog) {
        debug("Cannot create command node, because output catalog is not available.");
        return;
    }
    auto node = std::make_shared<Command_node>(settings, bus);
    if (!node->connect(*catalog, access)) return;
    std::lock_guard lock(nodes_mutex);
    command_node = std::move(node);
}

void Presentation_layer::State::drop_command_node() {
    std::shared_ptr<Command_node> node;
    {
        std::lock_guard lock(nodes_mutex);
        // A shared_ptr that has been moved from is empty, so a second call finds nothing to drop.
        node = std::move(command_node);
    }
    // Destroyed here, outside the lock: it waits for its receiver.
}

// The stored location is cleared first, so that a refused request leaves none behind. An answer
// goes out whether or not the location was taken, and its location is filled in only when a
// pipeline was found, read and sent as a request.
void Presentation_layer::State::set_recording_location(const Message& message) {
    {
        std::lock_guard lock(nodes_mutex);
        recording_location.clear();
    }
    auto answer = std::make_shared<Message>(Message_type::recording_location_taken);
    // Turns slashes into the platform's own separator: on Windows a/b becomes a\b, on Linux it
    // stays as it is.
    const fs::path location = fs::path(message.recording_location).make_preferred();
    std::error_code error;
    if (!location.empty() && fs::is_directory(location, error)) {
        fs::path taken;
        const fs::path found = find_location_pipeline(location);
        if (!found.empty()) {
            if (const auto pipeline = read_location_pipeline(found)) {
                // The request goes out before the transducers learn of the location and before the
                // application gets its answer.
                control_request_pipe->flow_model()->send(make_set_pipeline_request(*pipeline));
                answer->recording_location = location.string();
                taken = location;
            }
        }
        {
            std::lock_guard lock(nodes_mutex);
            // Still empty when the directory held no usable pipeline; the transducers are then
            // given the empty path as well.
            recording_location = taken;
        }
        for_each_transducer([&taken](Transducer& transducer) { transducer.set_recording_location(taken); });
    }
    message_out_pipe->flow_model()->send(answer);
}

void Presentation_layer::State::on_period_tick(const boost::posix_time::ptime& time) {
    std::lock_guard lock(mutex);
    if (time - last_sweep < boost::posix_time::seconds(1)) return;
    last_sweep = time;
    for (const auto& [name, transducer] : transducers) transducer->unregister_dangling_sources();
}

Presentation_layer::Presentation_layer(std::shared_ptr<tsfc::Combined_transformer_factory> transformer_factory)
    : period_timer_(util::Period_timer_singleton::instance()),
      state_(std::make_shared<State>(std::move(transformer_factory))) {
    // Each handler holds the state while it runs, never the layer.
    const std::weak_ptr<State> weak = state_;
    // The State owns the pipes that store these handlers, so a strong reference in a handler would
    // close a cycle and keep the State from ever being freed.
    state_->message_in_pipe->flow_model()->set_receiver([weak](const Message_ptr& message) {
        if (const auto state = weak.lock()) state->on_presentation_message(message);
    });
    state_->control_pipe->flow_model()->set_receiver([weak](const Control_message_safe& message) {
        if (const auto state = weak.lock()) state->on_control_message(message);
    });
    state_->tick_connection.connect(period_timer_,
                                    [weak](const boost::posix_time::ptime& time) {
                                        if (const auto state = weak.lock()) state->on_period_tick(time);
                                    });
    // Everything on the bus goes to the application.
    state_->bus_node = state_->bus->add_receiver_node(
        Message_bus::Slot([pipe = state_->message_out_pipe](const Message_ptr& message) {
            // The slot captures the pipe alone: the State owns the bus, and a slot holding the
            // State would keep both alive.
            pipe->flow_model()->send(message);
        }),
        0);
    state_->bus->add_receiver_for_all_types(state_->bus_node.node_id());
}

// The timer connection is cut before the layer gives up its hold on the timer. The pipes are
// shared and may outlive the layer, so empty handlers take the place of those that reach the
// State. A handler already running on another thread keeps the State alive until it returns.
Presentation_layer::~Presentation_layer() {
    state_->tick_connection.disconnect();
    period_timer_.reset();
    state_->bus_node = {};
    state_->message_in_pipe->flow_model()->set_receiver([](const Message_ptr&) {});
    state_->control_pipe->flow_model()->set_receiver([](const Control_message_safe&) {});
}

// The release pairs with the acquire in on_control_message: a handler that sees true also sees
// what the starting thread wrote before. Nothing here sets the flag back.
void Presentation_layer::start() { state_->started.store(true, std::memory_order_release); }

bool Presentation_layer::started() const noexcept { return state_->started.load(std::memory_order_acquire); }

// Search and creation happen under one lock, so two threads that ask for the same name get the
// same transducer. The map holds a shared reference, so the transducer stays when the caller lets
// go of it.
std::shared_ptr<Transducer> Presentation_layer::get_transducer(const std::string& name) {
    std::lock_guard lock(state_->mutex);
    if (const auto it = state_->transducers.find(name); it != state_->transducers.end()) return it->second;
    auto made = std::make_shared<Transducer>(name, state_->transformer_factory, state_->bus, state_->settings);
    made->set_scheduler_engine_access(state_->scheduler_engine_access);
    state_->transducers.emplace(name, made);
    return made;
}

// Kept weakly, so the layer does not prolong the engine's life. Transducers already made are told
// here, later ones in get_transducer. The command node is not touched: a new access takes effect
// there at the next catalogue answer.
void Presentation_layer::set_scheduler_engine_access(const std::shared_ptr<Scheduler_engine_access>& access) {
    std::lock_guard lock(state_->mutex);
    state_->scheduler_engine_access = access;
    for (const auto& [name, transducer] : state_->transducers) transducer->set_scheduler_engine_access(access);
}

void Presentation_layer::clear_control_message_history() { state_->historian.clear(); }

// This and the accessors down to settings() return references into the State without a lock. That
// works because these members are set while the State is constructed and not replaced afterwards;
// the references must not be used once the State is gone.
Pipe_container& Presentation_layer::get_pipe_container() noexcept { return state_->pipes; }

const std::shared_ptr<Presentation_message_pipe>& Presentation_layer::message_out_pipe() const noexcept {
    return state_->message_out_pipe;
}

const std::shared_ptr<Presentation_message_pipe>& Presentation_layer::message_in_pipe() const noexcept {
    return state_->message_in_pipe;
}

const std::shared_ptr<contracts::Control_message_pipe>& Presentation_layer::control_pipe() const noexcept {
    return state_->control_pipe;
}

const std::shared_ptr<contracts::Control_message_pipe>& Presentation_layer::control_request_pipe() const noexcept {
    return state_->control_request_pipe;
}

const std::shared_ptr<Message_bus>& Presentation_layer::bus() const noexcept { return state_->bus; }

const Settings& Presentation_layer::settings() const noexcept { return state_->settings; }

// Empty until the first catalogue answer. The pointer is copied under the lock, because the
// control handler may be storing it at the same time.
std::shared_ptr<Playback_clock_node> Presentation_layer::playback_clock() const {
    std::lock_guard lock(state_->nodes_mutex);
    return state_->playback_clock;
}

// Empty after a pipeline stop or when no node could be connected. The returned copy keeps the node
// alive, so one that the layer drops lives on until the caller lets go of it.
std::shared_ptr<Command_node> Presentation_layer::command_node() const {
    std::lock_guard lock(state_->nodes_mutex);
    return state_->command_node;
}

// Returns a copy. It is empty while no location is taken, and also while a new one is being
// checked, since set_recording_location clears the old one first.
std::filesystem::path Presentation_layer::recording_location() const {
    std::lock_guard lock(state_->nodes_mutex);
    return state_->recording_location;
}

} // namespace tavin::lyr::prs
