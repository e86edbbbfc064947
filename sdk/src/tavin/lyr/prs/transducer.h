#pragma once
// tavin::lyr::prs::Transducer: the application's handle on the
// presentation layer, one per client name. A source asks it for a
// presentation: its resource query is matched against the output
// catalogue of the running pipeline (`Catalog_entry_finder`), a
// `Presentation` with its data receivers is made and connected, and the
// source gets a source id ("<transducer name>_<n>", numbers never reused).
// In the other direction the application asks for a sink by the Name of an
// incoming catalogue entry: a local scheduler input pipe, preferred while
// the local engine is reachable, or a remote network reader with the
// "pull" behaviour.
//
// The presentation layer hands down what every presentation needs, at any
// time: the output catalogue, the weak local engine access (empty for a
// remote system), the playback clock and the recording location. A new or
// reset catalogue leaves existing presentations as they are; only later
// requests see it. The presentations are owned here; one whose source has
// gone is removed by `unregister_dangling_sources`, which the layer calls
// about once a second.
//
// Thread-safe. One mutex serialises every public operation from start to
// end, including the making and connecting of receivers and sinks (a
// network sink waits 250 ms for its connection) and the stopping of
// presentations (which waits for their deliveries in progress). It is
// taken before any lock of a presentation; nothing on the data path takes
// it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tavin/lyr/presentation_transducer_access.h"
#include "tavin/lyr/prs/data_receiver_factory.h"
#include "tavin/lyr/prs/message_bus.h"
#include "tavin/lyr/prs/presentation_settings.h"

namespace tavin::pb::controlmessages::v1 {
class OutputCatalog;
}

namespace tavin::tsfc {
class Combined_transformer_factory;
}

namespace tavin::lyr {
class Scheduler_engine_access;
}

namespace tavin::lyr::prs {

class Playback_clock_node;
class Presentation;

class Transducer final : public Presentation_transducer_access {
public:
    using Output_catalog = pb::controlmessages::v1::OutputCatalog;

    // Copies the name and the settings, shares the transformer factory and
    // the bus; no catalogue, engine access, clock or location yet. An
    // empty receiver factory stands for `create_data_receiver`.
    Transducer(std::string name, std::shared_ptr<tsfc::Combined_transformer_factory> transformer_factory,
               std::shared_ptr<Message_bus> bus, const Settings& settings, Data_receiver_factory receiver_factory = {});
    // Stops every remaining presentation.
    ~Transducer() override;

    Transducer(const Transducer&) = delete;
    Transducer& operator=(const Transducer&) = delete;

    // A sink into the incoming entry of that Name: the input pipe of the
    // local engine when it is reachable and the catalogue has one, else the
    // first network reader with the "pull" behaviour whose Url is a tcp or
    // udp endpoint and whose socket is connected. Empty otherwise. Throws
    // what resolving the reader's host throws (std::system_error).
    std::shared_ptr<Sink> create_sink(const std::string& identifier) override;
    // Refused (false, logged) for an empty source, a source that already
    // has an id, no catalogue, no entry for either side, or a presentation
    // that did not connect.
    bool create_presentation(const std::shared_ptr<Source>& source) override;
    void destroy_presentation(const std::string& source_id) override;
    bool is_output_catalog_available() const override;

    // Replaces the catalogue; may be empty (logged at Debug).
    void set_output_catalog(std::shared_ptr<const Output_catalog> catalog);
    // Replaces the local engine access; may be empty (logged at Debug).
    void set_scheduler_engine_access(std::weak_ptr<Scheduler_engine_access> access);
    // Held weakly.
    void set_clock(const std::shared_ptr<Playback_clock_node>& clock);
    // The recording handed to every new presentation; may be empty.
    void set_recording_location(std::filesystem::path location);
    // Removes every presentation whose source has gone, with a Warning.
    void unregister_dangling_sources();

    const std::string& name() const noexcept { return name_; }
    // The number of presentations held.
    std::size_t presentation_count() const;

private:
    void remove_presentation(const std::string& source_id);

    const std::string name_;
    const std::shared_ptr<tsfc::Combined_transformer_factory> transformer_factory_;
    const std::shared_ptr<Message_bus> bus_;
    const Data_receiver_factory receiver_factory_;
    const Settings settings_;

    mutable std::mutex mutex_;  // guards every member below, for a whole public operation
    std::weak_ptr<Scheduler_engine_access> engine_access_;
    std::weak_ptr<Playback_clock_node> clock_;
    std::shared_ptr<const Output_catalog> output_catalog_;
    std::uint64_t next_source_number_ = 0;
    std::map<std::string, std::shared_ptr<Presentation>> presentations_;
    std::filesystem::path recording_location_;
};

} // namespace tavin::lyr::prs
