#pragma once
// The vocabulary between the process's recording manager and the recording
// writers of each recording location: the codes the manager sends on a
// location's message bus, the message that carries them, the recording
// state and the change event the manager announces after each state
// operation.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tavin/util/bus/dummy_statistics_computer.h"
#include "tavin/util/bus/message_bus.h"
#include "tavin/util/bus/simple_node_id_provider.h"
#include "tavin/util/bus/synchronous_message_scheduler.h"

namespace tavin::util::rec {

enum class Recording_state : std::int32_t { recording = 0, paused = 1, stopped = 2 };

enum class Recording_code : std::int32_t {
    new_directory = 0,   // a location made a new recording directory (`directory`)
    start = 1,           // recording starts or resumes
    rollover_begin = 2,  // before new directories are made for a rollover
    rollover_end = 3,    // after all new directories were made for a rollover
    query = 4,           // the periodic question whether a rollover is wanted
    pause = 5,           // recording pauses
    stop = 6,            // recording stops, or a rollover failed
};

struct Recording_message {
    explicit Recording_message(Recording_code code_) : code(code_) {}

    Recording_code code;
    std::vector<std::string> values;  // left empty by the manager
    std::filesystem::path directory;  // set for new_directory only
};

using Recording_message_ptr = std::shared_ptr<const Recording_message>;

struct Recording_code_extractor {
    Recording_code operator()(const Recording_message_ptr& message) const { return message->code; }
};

// The bus of one recording location: keyed by the code, delivered
// synchronously in the manager's thread.
using Recording_location_bus =
    bus::Message_bus<Recording_message_ptr, Recording_code, Recording_code_extractor, bus::Simple_node_id_provider,
                     bus::Dummy_statistics_computer, bus::Synchronous_message_scheduler>;

struct Recording_change_event {
    std::int32_t kind = 1;
    std::optional<Recording_state> previous;  // the state when the operation took the lock
    std::optional<Recording_state> current;   // set when the operation assigned a state
};

} // namespace tavin::util::rec
