/*
 * Keeps a playback clock that can run, stand and jump, steered by commands from the presentation
 * bus. Time is held in one of two forms, an offset from the wall clock while running or a fixed
 * time point while standing, and changing state means converting one into the other. A command is
 * applied under the mutex, which also yields the answer; the answer goes out on the bus after
 * unlocking. `now` reads the same state under the same mutex.
 */
#include "tavin/lyr/prs/playback_clock_node.h"

#include <string>
#include <utility>

#include "tavin/core/exception.h"
#include "tavin/time/utc_clock.h"

namespace tavin::lyr::prs {
namespace {

const std::string class_name = "tavin::lyr::prs::Playback_clock_node";

// An empty status compares unequal, so it does not count as live.
bool is_live(const std::optional<Playback_status>& status) { return status == Playback_status::live; }

} // namespace

std::shared_ptr<Playback_clock_node> Playback_clock_node::create(const Settings& settings,
                                                                 std::shared_ptr<Message_bus> bus,
                                                                 std::shared_ptr<time::Clock> wall_clock) {
    if (!wall_clock) wall_clock = std::make_shared<time::Utc_clock>();
    // The constructor is private, so make_shared cannot reach it. Registration happens here and
    // not in the constructor because `weak_from_this` is empty until a shared pointer owns the
    // node.
    std::shared_ptr<Playback_clock_node> node(new Playback_clock_node(settings, std::move(bus), std::move(wall_clock)));
    // The slot holds the node alive while it runs, so a delivery never meets
    // a node being destroyed.
    Message_bus::Slot slot([raw = node.get()](const Message_ptr& message) { raw->on_bus_message(message); });
    slot.track(node->weak_from_this());
    node->bus_node_ = node->bus_->add_receiver_node(std::move(slot), 0);
    node->bus_->add_receiver(node->bus_node_.node_id(),
                             {Message_type::change_state_or_time, Message_type::get_state_and_time});
    return node;
}

// The starting time is read from `wall_clock_`, so that member must stay declared before
// `frozen_time_`. With a frozen time and no offset, the clock starts standing.
Playback_clock_node::Playback_clock_node(const Settings& settings, std::shared_ptr<Message_bus> bus,
                                         std::shared_ptr<time::Clock> wall_clock)
    : settings_(settings), bus_(check_pointer(std::move(bus))), wall_clock_(std::move(wall_clock)),
      state_{Playback_status::live, Playback_buffering::off, Playback_consumption::off},
      frozen_time_(wall_clock_->now()) {
    play_on_set_playback_time_ =
        read_bool_setting(settings_, class_name, "play-on-set-playback-time").value_or(play_on_set_playback_time_);
    pause_on_playback_state_live_ = read_bool_setting(settings_, class_name, "pause-on-playback-state-live")
                                        .value_or(pause_on_playback_state_live_);
}

Playback_clock_node::~Playback_clock_node() = default;

boost::posix_time::ptime Playback_clock_node::now() {
    std::lock_guard lock(mutex_);
    return playback_time();
}

void Playback_clock_node::on_bus_message(const Message_ptr& message) {
    if (!message) return;
    std::shared_ptr<Message> answer;
    {
        std::lock_guard lock(mutex_);
        if (message->type == Message_type::get_state_and_time)
            answer = state_and_time(false, false, false);
        else if (message->type == Message_type::change_state_or_time)
            answer = apply(*message);
    }
    if (answer) send(answer);
}

void Playback_clock_node::reset_to_live() {
    std::shared_ptr<Message> answer;
    {
        std::lock_guard lock(mutex_);
        // Must precede the state reset, since the test reads the old consumption. Going live does
        // not move the time: a clock stopped at 10:00 still shows 10:00.
        if (state_.consumption == Playback_consumption::on && running_offset_) freeze();
        state_ = {Playback_status::live, Playback_buffering::off, Playback_consumption::off};
        answer = state_and_time(false, false, true);
    }
    send(answer);
}

boost::posix_time::ptime Playback_clock_node::playback_time() {
    // With an offset of 2 h, a wall time of 12:00 gives 10:00, and five minutes later 10:05.
    if (running_offset_) return wall_clock_->now() - *running_offset_;
    if (frozen_time_) return *frozen_time_;
    return wall_clock_->now();
}

void Playback_clock_node::freeze() {
    if (!running_offset_) return;
    // Taken before the offset is cleared, because `playback_time` computes from it. A clock that
    // already stands returned above and keeps its time.
    frozen_time_ = playback_time();
    running_offset_.reset();
}

// Reports the state as it is after a command, with the playback time at the moment of the call.
std::shared_ptr<Message> Playback_clock_node::state_and_time(bool state_changed, bool time_set, bool stopped) {
    auto answer = std::make_shared<Message>(Message_type::state_and_time);
    answer->state = state_;
    answer->playback_time = playback_time();
    answer->state_changed = state_changed;
    answer->time_set = time_set;
    answer->stopped = stopped;
    return answer;
}

// Works in a fixed order: derive the consumption, update the state fields, convert the clock
// between running and standing, then set a given time. Fields absent from the command leave their
// values alone, and a field equal to the current value does not count as a change.
std::shared_ptr<Message> Playback_clock_node::apply(const Message& command) {
    const auto& time = command.playback_time;
    const auto& wanted = command.state;
    // The status that will hold after the command: the wanted one, or else the current one.
    const auto status = wanted.status ? wanted.status : state_.status;

    // The consumption the command asks for, or derives from its status and
    // time; a switch to Live wins over a time given while Live.
    auto consumption = wanted.consumption;
    if (!consumption) {
        // Must run before `state_.status` is updated, as the second test compares with the old
        // status. With both settings on, a time of 10:00 sent while already Live starts the clock
        // from 10:00; sent together with a switch from Playback to Live, the second line overrides
        // the first and the clock stands at 10:00.
        if (play_on_set_playback_time_ && time && is_live(status)) consumption = Playback_consumption::on;
        if (pause_on_playback_state_live_ && is_live(status) && status != state_.status)
            consumption = Playback_consumption::off;
    }
    const bool consumption_changes = consumption && consumption != state_.consumption;

    bool state_changed = false;
    if (wanted.status && wanted.status != state_.status) {
        state_.status = wanted.status;
        state_changed = true;
    }
    if (wanted.buffering && wanted.buffering != state_.buffering) {
        state_.buffering = wanted.buffering;
        state_changed = true;
    }
    if (consumption_changes) {
        state_.consumption = consumption;
        state_changed = true;

        const bool on = consumption == Playback_consumption::on;
        // With a time given, this just drops the form that no longer fits; the last block stores
        // the new one.
        if (time) {
            if (on)
                frozen_time_.reset();
            else
                running_offset_.reset();
        } else if (!on) {
            freeze();
        } else if (frozen_time_) {
            // Resumes where the clock stood: frozen at 10:00 and resumed at wall time 12:30, the
            // offset is 2:30, so playback goes on from 10:00.
            running_offset_ = wall_clock_->now() - *frozen_time_;
            frozen_time_.reset();
        }
    }
    // Uses the consumption already updated above, and also serves commands that carry nothing but
    // a time. Running at wall time 12:00, a time of 09:00 gives an offset of 3 h; a time ahead of
    // the wall clock gives a negative offset.
    if (time) {
        if (state_.consumption == Playback_consumption::on) {
            running_offset_ = wall_clock_->now() - *time;
            frozen_time_.reset();
        } else {
            frozen_time_ = *time;
            running_offset_.reset();
        }
    }
    // A command that just moves the time reports `state_changed` false and `time_set` true.
    return state_and_time(state_changed, time.has_value(), false);
}

// Call it without `mutex_`: both callers build the answer in an inner scope that ends first.
void Playback_clock_node::send(const std::shared_ptr<Message>& answer) {
    bus_->send(Message_ptr(answer), bus_node_.node_id());
}

} // namespace tavin::lyr::prs
