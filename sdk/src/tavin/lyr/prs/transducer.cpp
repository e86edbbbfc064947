/*
 * Connects an application's sinks and sources to entries of the current output catalogue. The
 * setters only store the catalogue, engine access, clock and recording location under the mutex;
 * create_sink and create_presentation read them later, so both refuse until a catalogue is set,
 * and a changed value is used from the next creation on. A created presentation stays in a map
 * under its source id until destroy_presentation or the sweep for vanished sources takes it out,
 * both through remove_presentation.
 */
#include "tavin/lyr/prs/transducer.h"

#include <set>
#include <utility>
#include <vector>

#include "tavin/cmp/data_receiver_candidate.h"
#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/prs/catalog_entry_finder.h"
#include "tavin/lyr/prs/input_pipe_sink.h"
#include "tavin/lyr/prs/network_reader_sink.h"
#include "tavin/lyr/prs/presentation.h"
#include "tavin/lyr/prs/playback_clock_node.h"
#include "tavin/lyr/sink.h"
#include "tavin/lyr/source.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"
#include "tavin/util/uri_parser.h"
#include "tavin/util/zmq_uri_validator.h"

namespace tavin::lyr::prs {
namespace {

void write_log(log::Severity severity, const char* pattern, const std::string& name) {
    log::Entry(severity).write(format(Text::format(pattern), name));
}

void write_log(log::Severity severity, const char* pattern, const std::string& name, const std::string& detail) {
    log::Entry(severity).write(format(Text::format(pattern), name, detail));
}

// Whether a reader's Url can be connected to: a tcp or udp ZeroMQ endpoint
// with nothing after the port. The Url comes from a peer's catalogue.
bool is_reader_endpoint(const std::string& url) {
    try {
        const util::Uri_parser uri(url);
        Text message;
        if (!util::Zmq_uri_validator{}.validate(uri, message)) return false;
        return uri.scheme() == "tcp" || uri.scheme() == "udp";
    } catch (const util::Validation_exception& error) {
        log::Entry(log::Severity::Warning).write(format(Text::format("Reader url '%s': %s"), url, error.what()));
        return false;
    }
}

} // namespace

// An empty receiver factory is replaced by the standard one, so later code can hand
// receiver_factory_ on without a check.
Transducer::Transducer(std::string name, std::shared_ptr<tsfc::Combined_transformer_factory> transformer_factory,
                       std::shared_ptr<Message_bus> bus, const Settings& settings,
                       Data_receiver_factory receiver_factory)
    : name_(std::move(name)),
      transformer_factory_(std::move(transformer_factory)),
      bus_(std::move(bus)),
      receiver_factory_(receiver_factory ? std::move(receiver_factory) : standard_data_receiver_factory()),
      settings_(settings) {
    log::Entry(log::Severity::Debug).write(format(Text::format("Transducer for '%s' has been created."), name_));
}

Transducer::~Transducer() {
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("Transducer for '%s' is being destructed."), name_));
}

std::shared_ptr<Sink> Transducer::create_sink(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    if (identifier.empty()) {
        write_log(log::Severity::Error, "%s: Sink cannot be created because the identifier is not valid.", name_);
        return nullptr;
    }
    if (!output_catalog_) {
        write_log(log::Severity::Error, "%s: Cannot connect sink to '%s' because output catalog is not available.",
                  name_, identifier);
        return nullptr;
    }
    const bool engine_reachable = engine_access_.lock() != nullptr;
    const Catalog_entry_finder finder(name_, engine_reachable, *output_catalog_);
    // The entry is borrowed from the catalogue, so the lock stays held while it is used; otherwise
    // set_output_catalog could release it.
    const auto* entry = finder.find_sink_entry(identifier);
    if (!entry) {
        write_log(log::Severity::Warning, "%s: Sink cannot be created because appropriate entry '%s' is not available.",
                  name_, identifier);
        return nullptr;
    }
    // A pipe Url means the entry is reached through the local engine by its name; any other Url
    // must pass as a network endpoint before a reader is made for it.
    if (entry->url() == cmp::catalog_pipe_url()) return make_input_pipe_sink(name_, engine_access_, entry->name());

    if (!is_reader_endpoint(entry->url())) return nullptr;
    auto sink = make_network_reader_sink(name_, entry->url());
    if (sink && sink->connected()) return sink;
    write_log(log::Severity::Error, "%s: Cannot connect sink to '%s'.", name_, entry->url());
    return nullptr;
}

// Checks the source, searches the catalogue, connects, and only then assigns the id. A false
// result leaves the id as it was, so a source refused for want of a catalogue or entry can be
// offered again.
bool Transducer::create_presentation(const std::shared_ptr<Source>& source) {
    std::lock_guard lock(mutex_);
    if (!source) {
        write_log(log::Severity::Error, "%s: Presentation cannot be created because source is not valid.", name_);
        return false;
    }
    auto& query = source->query();
    const std::string source_name = query.name();
    // A second run would overwrite the id under which the source's first presentation is stored.
    if (!query.id().empty()) {
        write_log(log::Severity::Error, "%s: Presentation cannot be created because source id '%s' is already set.",
                  name_, query.id());
        return false;
    }
    if (!output_catalog_) {
        write_log(log::Severity::Error,
                  "%s: Presentation for source '%s' cannot be created because output catalog is not available.", name_,
                  source_name);
        return false;
    }
    // Held as a shared pointer until return, so an engine found here stays alive through the
    // search and the connecting.
    const auto engine = engine_access_.lock();
    const Catalog_entry_finder finder(name_, engine != nullptr, *output_catalog_);
    const auto& requested = query.requested_entry();
    const auto live_selection = requested.select(Playback_status::live);
    const auto playback_selection = requested.select(Playback_status::playback);
    auto selected = query.selected_entry();

    std::set<cmp::Data_receiver_kind> live_kinds{cmp::Data_receiver_kind::network};
    if (engine) live_kinds.insert(cmp::Data_receiver_kind::output_pipe);
    const auto* live = finder.find_best_candidate(source_name, *live_selection, live_kinds);
    // A missing live entry is only a warning at this point: selected keeps its former sink, and a
    // playback entry alone can still carry the presentation.
    if (live) {
        selected.sink = live->name();
        selected.grabber = live_selection->grabber;
    } else {
        write_log(log::Severity::Warning,
                  "%s: Presentation for source '%s' cannot be created because appropriate grabber/entry for live "
                  "mode is not available.",
                  name_, source_name);
    }

    const Catalog_entry_finder::Entry* playback = nullptr;
    // A source that requests no playback skips both the search and the warning. Without an engine
    // the set of kinds stays empty, as recordings are accepted only with a local engine.
    if (playback_selection) {
        std::set<cmp::Data_receiver_kind> playback_kinds;
        if (engine) playback_kinds.insert(cmp::Data_receiver_kind::recording_location);
        playback = finder.find_best_candidate(source_name, *playback_selection, playback_kinds);
        if (playback)
            selected.playback = Resource_entry::Playback{playback->name(), playback_selection->grabber};
        else
            write_log(log::Severity::Warning, "%s: For source '%s' grabber/entry for playback mode is not available.",
                      name_, source_name);
    }
    // One of the two is enough; the missing one goes to connect as null.
    if (!live && !playback) return false;

    query.set_selected_entry(selected);
    auto presentation = Presentation::create(settings_, name_, source, transformer_factory_, bus_,
                                             recording_location_, receiver_factory_);
    // The clock is kept weakly, so connect gets null when there is none or it has gone. On failure
    // the presentation is dropped and no source number is used up.
    if (presentation->connect(live, playback, clock_.lock(), engine_access_) != Connect_result::connected)
        return false;

    // With the name player and the counter at 7 the id is player_7 and the next one player_8.
    // Removing a presentation does not lower the counter, so its id is not handed out again.
    std::string source_id = name_ + "_" + std::to_string(next_source_number_);
    query.set_id(source_id);
    ++next_source_number_;
    presentations_.emplace(std::move(source_id), std::move(presentation));
    write_log(log::Severity::Debug, "%s: Presentation for source '%s' has been created and connected.", name_,
              source_name);
    return true;
}

void Transducer::destroy_presentation(const std::string& source_id) {
    std::lock_guard lock(mutex_);
    remove_presentation(source_id);
}

bool Transducer::is_output_catalog_available() const {
    std::lock_guard lock(mutex_);
    return output_catalog_ != nullptr;
}

// Null is allowed and acts as a reset: new sinks and presentations are then refused, while
// presentations already in the map stay.
void Transducer::set_output_catalog(std::shared_ptr<const Output_catalog> catalog) {
    std::lock_guard lock(mutex_);
    output_catalog_ = std::move(catalog);
    if (!output_catalog_) write_log(log::Severity::Debug, "%s: Output catalog has been reset.", name_);
}

void Transducer::set_scheduler_engine_access(std::weak_ptr<Scheduler_engine_access> access) {
    std::lock_guard lock(mutex_);
    engine_access_ = std::move(access);
    // Tested after the assignment, so an empty pointer and one whose engine has already gone both
    // count as a reset.
    if (engine_access_.expired())
        write_log(log::Severity::Debug, "%s: Scheduler engine access has been reset.", name_);
}

void Transducer::set_clock(const std::shared_ptr<Playback_clock_node>& clock) {
    std::lock_guard lock(mutex_);
    clock_ = clock;
}

void Transducer::set_recording_location(std::filesystem::path location) {
    std::lock_guard lock(mutex_);
    recording_location_ = std::move(location);
}

void Transducer::unregister_dangling_sources() {
    std::lock_guard lock(mutex_);
    // Ids and names are copied out first, because remove_presentation erases from presentations_
    // and would invalidate the iterator of a loop still running over it.
    std::vector<std::pair<std::string, std::string>> dangling;
    for (const auto& [source_id, presentation] : presentations_)
        if (!presentation->has_source()) dangling.emplace_back(source_id, presentation->source_name());
    for (const auto& [source_id, source_name] : dangling) {
        write_log(log::Severity::Warning, "%s: Unregister dangling source '%s'.", name_, source_name);
        remove_presentation(source_id);
    }
}

std::size_t Transducer::presentation_count() const {
    std::lock_guard lock(mutex_);
    return presentations_.size();
}

// Takes no lock itself, so the caller must hold mutex_. An unknown id is ignored, which lets an
// explicit destroy and the sweep name the same source in either order.
void Transducer::remove_presentation(const std::string& source_id) {
    const auto found = presentations_.find(source_id);
    if (found == presentations_.end()) return;
    // Moved out before the erase so that the presentation outlives its map entry: it can still be
    // stopped and asked for its source name.
    const auto presentation = std::move(found->second);
    presentations_.erase(found);
    presentation->stop();
    write_log(log::Severity::Debug, "%s: Presentation for source '%s' has been destroyed.", name_,
              presentation->source_name());
}

} // namespace tavin::lyr::prs
