#include "tavin/util/rec/recording_manager.h"

#include <mutex>

#include "tavin/cmp/plugin_singletons.h"
#include "tavin/core/singleton_slot.h"

namespace tavin::util::rec {

namespace {

constinit Singleton_slot<Recording_manager> slot;

// Plug-ins receive the process's recording manager through the component
// layer's singletons, which cannot name this class's accessor.
[[maybe_unused]] const bool passed_to_plugins = (cmp::set_recording_manager_source(&Recording_manager::create), true);

} // namespace

std::shared_ptr<Recording_manager> Recording_manager::create() {
    return slot.instance([] { return std::make_shared<Recording_manager>(); });
}

template <typename Change>
void Recording_manager::change(Change&& change) {
    Recording_change_event event;
    {
        std::unique_lock lock(mutex_);
        event.previous = state_;
        if (const auto next = change(state_)) {
            state_ = *next;
            event.current = state_;
        }
    }
    signal_(event);
}

void Recording_manager::start_recording() {
    change([](Recording_state state) -> std::optional<Recording_state> {
        if (state == Recording_state::recording) return std::nullopt;
        return Recording_state::recording;
    });
}

void Recording_manager::pause_recording() {
    change([](Recording_state state) -> std::optional<Recording_state> {
        if (state != Recording_state::recording) return std::nullopt;
        return Recording_state::paused;
    });
}

void Recording_manager::stop_recording() {
    change([](Recording_state state) -> std::optional<Recording_state> {
        if (state == Recording_state::stopped) return std::nullopt;
        return Recording_state::stopped;
    });
}

Recording_state Recording_manager::get_state() const {
    std::shared_lock lock(mutex_);
    return state_;
}

bool state_changed(const Recording_change_event& event) noexcept {
    return event.current.has_value() && event.current != event.previous;
}

} // namespace tavin::util::rec
