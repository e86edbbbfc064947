/*
 * Runs a three-state switch for recording and drives every registered location through it. The
 * public state operations and the periodic step() hand a callable to change(), which runs it under
 * the exclusive lock, stores the state it returns and emits the event once the lock is released.
 * The callables send codes with broadcast() and make directories with
 * create_recording_directories(), both of which walk the location map and rely on that lock being
 * held. A start from stopped and a rollover share the directory step, and either one ends in the
 * stopped state when it fails.
 */
#include "tavin/util/rec/recording_manager.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <system_error>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/log/entry.h"

namespace tavin::util::rec {

namespace {

constexpr double step_period = 5.0;
constexpr double step_tick_length = 0.1;
// How many later seconds a start tries when the current one's directory
// exists already.
constexpr int name_attempts = 3600;

} // namespace

Recording_manager::Recording_manager(Local_clock clock)
    : Blocking_runnable(step_period, step_tick_length, start_after_period), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return boost::posix_time::microsec_clock::local_time(); };
}

// Runs one state operation. The callable gets the current state and returns the state to assign,
// or nullopt to assign none; in that case the event's current stays empty. If the callable throws,
// the state is kept and no event is emitted.
template <typename Change>
void Recording_manager::change(Change&& change) {
    Recording_change_event event;
    {
        Subject_base::exclusive_lock_type lock(Subject_base::mutex_);
        event.previous = state_;
        if (const auto next = change(state_)) {
            state_ = *next;
            event.current = state_;
        }
    }
    (*signal_)(event);
}

void Recording_manager::start_recording() {
    change([this](Recording_state state) -> std::optional<Recording_state> {
        if (state == Recording_state::recording) return std::nullopt;
        // Only a start from stopped makes directories; resuming from paused goes on in the
        // existing ones. A failed start assigns stopped again, so its event has current equal to
        // previous and state_changed() is false, yet differs from an event for an ignored request,
        // whose current is empty.
        if (state == Recording_state::stopped && !create_recording_directories()) return Recording_state::stopped;
        broadcast(Recording_code::start);
        return Recording_state::recording;
    });
}

void Recording_manager::pause_recording() {
    change([this](Recording_state state) -> std::optional<Recording_state> {
        if (state != Recording_state::recording) return std::nullopt;
        broadcast(Recording_code::pause);
        return Recording_state::paused;
    });
}

void Recording_manager::stop_recording() {
    change([this](Recording_state state) -> std::optional<Recording_state> {
        if (state == Recording_state::stopped) return std::nullopt;
        if (state == Recording_state::recording) broadcast(Recording_code::stop);
        return Recording_state::stopped;
    });
}

Recording_state Recording_manager::get_state() const {
    Subject_base::shared_lock_type lock(Subject_base::mutex_);
    return state_;
}

bool Recording_manager::add_location(Recording_location::Settings settings) {
    // Built before the lock is taken, so a missing bus throws without touching the map.
    Recording_location location(std::move(settings));
    Subject_base::exclusive_lock_type lock(Subject_base::mutex_);
    // The key is copied out first, because path() refers into the location that the next line
    // moves from.
    auto path = location.path();
    return locations_.emplace(std::move(path), std::move(location)).second;
}

bool Recording_manager::remove_location(const std::filesystem::path& path) {
    Subject_base::exclusive_lock_type lock(Subject_base::mutex_);
    return locations_.erase(path) != 0;
}

void Recording_manager::stop() {
    Blocking_runnable::stop();
    stop_recording();
}

void Recording_manager::step() {
    change([this](Recording_state state) -> std::optional<Recording_state> {
        if (state != Recording_state::recording) return std::nullopt;
        int bits = 0;
        for (const auto& [path, location] : locations_) {
            // One failing handler must not end the rollover checks of all.
            try {
                bits |= location.query();
            } catch (const std::exception& e) {
                log::Entry(log::Severity::Warning)
                    .write(prefix_message(Text("Recording_manager"), Text(e.what())));
            }
        }
        // Only the two lowest bits count: an answer of 4 gives 4 & 3 = 0 and is ignored, while 5
        // gives 1 and rolls over.
        if ((bits & 3) == 0) return std::nullopt;
        broadcast(Recording_code::rollover_begin);
        // A finished rollover leaves the state at recording, so nothing is assigned; a failed one
        // sends stop instead of rollover_end.
        if (create_recording_directories()) {
            broadcast(Recording_code::rollover_end);
            return std::nullopt;
        }
        broadcast(Recording_code::stop);
        return Recording_state::stopped;
    });
}

void Recording_manager::broadcast(Recording_code code) const {
    for (const auto& [path, location] : locations_) location.send(code);
}

std::string Recording_manager::make_recording_directory_name(const boost::posix_time::ptime& local_time) {
    // Special values such as not_a_date_time have no calendar fields to print.
    if (local_time.is_special()) throw std::runtime_error("could not convert calendar time to local time");
    const auto date = local_time.date();
    const auto time = local_time.time_of_day();
    char name[64];
    // Zero-padded from the largest unit down, so that names sort by time: 7 March 2024, 09:05:02
    // becomes 2024_03_07_09_05_02.
    std::snprintf(name, sizeof name, "%d_%02d_%02d_%02d_%02d_%02d", static_cast<int>(date.year()),
                  static_cast<int>(date.month()), static_cast<int>(date.day()), static_cast<int>(time.hours()),
                  static_cast<int>(time.minutes()), static_cast<int>(time.seconds()));
    return name;
}

std::string Recording_manager::make_recording_directory_name() const { return make_recording_directory_name(clock_()); }

bool Recording_manager::create_recording_directories() const {
    // A start within the second of the last directory takes the next free
    // second's name, so that it records instead of failing.
    auto time = clock_();
    std::string name = make_recording_directory_name(time);
    // One name serves all locations, so it is taken as soon as one of them has it. If 12_00_59
    // exists, the next try is 12_01_00, with the date carried along by the time arithmetic. After
    // the last attempt the name is used unchecked, and creating a directory that exists then
    // fails.
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        bool taken = false;
        for (const auto& [path, location] : locations_) {
            std::error_code error;
            // The error code overload does not throw; a path that cannot be examined counts as
            // free, and the creation below reports the trouble.
            if (std::filesystem::exists(path / name, error)) {
                taken = true;
                break;
            }
        }
        if (!taken) break;
        time += boost::posix_time::seconds(1);
        name = make_recording_directory_name(time);
    }

    bool all = true;
    // Does not end at the first failure: the remaining locations still get their directory and its
    // message, though the result is false.
    for (const auto& [path, location] : locations_)
        if (!location.create_recording_directory(name)) all = false;
    if (!all)
        log::Entry(log::Severity::Error)
            .write(format(Text::format("There was a problem creating the new recording directory '%s'."), name));
    return all;
}

bool state_changed(const Recording_change_event& event) noexcept {
    return event.current.has_value() && event.current != event.previous;
}

} // namespace tavin::util::rec
