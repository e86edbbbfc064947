#pragma once
// tavin::util::rec::Recording_location: one directory into which recording
// writers record, as the recording manager knows it: the bus on which the
// manager tells the writers what to do, the sender id it sends with, the
// root path, the handlers it asks whether a rollover is wanted, the
// template directories copied into every new recording directory and the
// free-space rule a new directory must pass.
//
// Owned by the recording manager, which calls it under its exclusive lock;
// receivers on the bus and query handlers run synchronously in the
// manager's calling thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tavin/util/rec/recording_message.h"

namespace tavin::util::rec {

class Recording_location {
public:
    // Asked with the query message's values (always empty); returns rollover
    // bits: 1 or 2 ask for a rollover.
    using Query_handler = std::function<int(const std::vector<std::string>&)>;
    // Capacity and available bytes of the file system holding a path.
    using Space_query = std::function<std::filesystem::space_info(const std::filesystem::path&)>;

    struct Settings {
        std::shared_ptr<Recording_location_bus> bus;
        std::uint32_t sender_id = 0;
        std::filesystem::path path;
        std::vector<Query_handler> query_handlers;
        std::vector<std::filesystem::path> template_directories;
        std::int64_t required_size = 0;
        double fill_limit = 1.0;
        std::int64_t required_count = 1;
        Space_query space_query;  // empty: the file system's
    };

    // Throws Invalid_pointer without a bus.
    explicit Recording_location(Settings settings);

    const std::filesystem::path& path() const noexcept { return settings_.path; }

    // Sends a fresh message with the code (no values, no directory).
    void send(Recording_code code) const;
    // Sends the query code, then ORs the handlers' answers (0 without
    // handlers). An empty handler throws std::bad_function_call.
    int query() const;
    // Whether the required bytes fit below the fill limit; logs (Error) why
    // not.
    bool has_enough_space() const;
    // Creates path/name, copies the templates into it and sends
    // new_directory with its path; false, logged (Error), on any failure.
    bool create_recording_directory(const std::string& name) const;

private:
    Settings settings_;
};

} // namespace tavin::util::rec
