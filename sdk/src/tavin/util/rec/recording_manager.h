#pragma once
// tavin::util::rec::Recording_manager: the process-wide switch for
// recording: recording, paused or stopped. The scheduler engine node drives
// it for the recording requests of clients; component plug-ins receive the
// same instance among the host singletons. Every state operation is
// announced afterwards on the change signal, also when nothing changed.
//
// This build knows no recording locations: the state operations change the
// state and announce it; there are no location buses to tell and no
// directories to make.
//
// Thread-safe. The state is read under the shared lock and changed under
// the exclusive lock; the signal is emitted after the lock is released, in
// the calling thread.

#include <memory>
#include <shared_mutex>

#include <boost/signals2/signal.hpp>

#include "tavin/core/catching_combiner.h"
#include "tavin/util/rec/recording_message.h"

namespace tavin::util::rec {

class Recording_manager {
public:
    using Signal = boost::signals2::signal<void(const Recording_change_event&), detail::Catching_combiner<void>>;

    Recording_manager() = default;
    Recording_manager(const Recording_manager&) = delete;
    Recording_manager& operator=(const Recording_manager&) = delete;

    // The living process manager, or a new one (stopped) when nobody holds
    // one.
    static std::shared_ptr<Recording_manager> create();

    // paused or stopped -> recording.
    void start_recording();
    // recording -> paused.
    void pause_recording();
    // recording or paused -> stopped.
    void stop_recording();
    Recording_state get_state() const;

    template <typename Receiver>
    boost::signals2::connection connect(Receiver&& receiver) {
        return signal_.connect(std::forward<Receiver>(receiver));
    }

private:
    template <typename Change>
    void change(Change&& change);

    mutable std::shared_mutex mutex_;
    Recording_state state_ = Recording_state::stopped;
    Signal signal_;
};

// Whether the event reports a new state (an assigned state other than the
// previous one).
bool state_changed(const Recording_change_event& event) noexcept;

} // namespace tavin::util::rec
