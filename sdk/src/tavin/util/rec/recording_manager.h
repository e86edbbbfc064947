#pragma once
// tavin::util::rec::Recording_manager: the process-wide switch for
// recording: recording, paused or stopped. It knows the recording locations
// that recording writers register, makes a new dated recording directory in
// every location when recording starts and whenever a location asks for a
// rollover, and tells the writers what to do by sending Recording_codes on
// each location's bus. The scheduler engine node drives it for the
// recording requests of clients and hands it out as a blocking runnable,
// which asks the locations every 5 s (in 50 ticks) whether to roll over;
// component plug-ins receive the same instance among the host singletons
// (the process's one is Recording_manager_singleton's).
// Every state operation is announced afterwards on the change signal, also
// when nothing changed.
//
// Thread-safe. State operations, location changes and the rollover check
// take the subject's lock exclusively and call location receivers and
// query handlers under it, in the calling thread: those must not call back
// into the manager. The change signal is emitted after the lock is
// released.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>

#include "tavin/core/subject.h"
#include "tavin/run/blocking_runnable.h"
#include "tavin/util/rec/recording_location.h"
#include "tavin/util/rec/recording_message.h"

namespace tavin::util::rec {

class Recording_manager : public run::Blocking_runnable<>, public Subject<Subject_signal<Recording_change_event>> {
    using Subject_base = Subject<Subject_signal<Recording_change_event>>;

public:
    // The local date and time new recording directories are named after.
    using Local_clock = std::function<boost::posix_time::ptime()>;

    // Stopped, without locations; steps every 5 s, the first one period
    // after run starts. An empty clock reads the local time.
    explicit Recording_manager(Local_clock clock = {});
    Recording_manager(const Recording_manager&) = delete;
    Recording_manager& operator=(const Recording_manager&) = delete;

    // stopped -> recording after a new directory in every location; paused
    // -> recording.
    void start_recording();
    // recording -> paused.
    void pause_recording();
    // recording or paused -> stopped.
    void stop_recording();
    Recording_state get_state() const;

    // Registers a location under its path; false when one is registered
    // there already. Throws Invalid_pointer without a bus.
    bool add_location(Recording_location::Settings settings);
    // False when no location is registered under the path.
    bool remove_location(const std::filesystem::path& path);

    // Stops the rollover loop, then recording.
    void stop() override;

    // The periodic rollover check: while recording, asks every location;
    // when one wants a rollover, makes new directories everywhere (codes 2,
    // 0 per location, 3), or stops recording when that fails (code 6).
    void step() override;

    // The name of a recording directory made at that local time:
    // YYYY_MM_DD_hh_mm_ss.
    static std::string make_recording_directory_name(const boost::posix_time::ptime& local_time);
    std::string make_recording_directory_name() const;

private:
    template <typename Change>
    void change(Change&& change);
    void broadcast(Recording_code code) const;
    bool create_recording_directories() const;

    Local_clock clock_;
    std::map<std::filesystem::path, Recording_location> locations_;
    Recording_state state_ = Recording_state::stopped;
};

// Whether the event reports a new state (an assigned state other than the
// previous one).
bool state_changed(const Recording_change_event& event) noexcept;

} // namespace tavin::util::rec
