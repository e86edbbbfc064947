#pragma once
// tavin::lyr::prs::Playback_clock_node: the playback clock of the
// presentation side. It keeps the playback state (status Live or Playback,
// buffering, consumption) and the playback time, the time point whose data
// the playback receivers release. As a node of the presentation bus it
// applies Change_state_or_time commands and answers them and
// Get_state_and_time with State_and_time; as a time::Clock its `now` is the
// playback time.
//
// The clock either runs (the playback time follows the wall clock at rate
// 1 from an offset) or stands at a frozen time. It runs while the
// consumption is On. A command without a consumption may derive one:
// a time given while the status is Live starts it ("play-on-set-playback-
// time", default true), and a switch to Live stops it ("pause-on-playback-
// state-live", default true, which wins over the first). Both settings
// live under "class.tavin::lyr::prs::Playback_clock_node".
//
// Times are UTC with microsecond resolution; the special values
// not-a-date-time and +/-infinity pass through the arithmetic unchanged.
//
// Thread-safe. One mutex guards the state and the time; every command is
// applied and its answer built atomically under it, and the answer is sent
// after it is released, so a receiver of the answer may call `now`. Bus
// deliveries come on pool threads, in either order.

#include <memory>
#include <mutex>
#include <optional>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/lyr/prs/message.h"
#include "tavin/lyr/prs/message_bus.h"
#include "tavin/lyr/prs/presentation_settings.h"
#include "tavin/time/clock.h"

namespace tavin::lyr::prs {

class Playback_clock_node : public time::Clock, public std::enable_shared_from_this<Playback_clock_node> {
public:
    // Copies the settings, keeps the bus, and registers a receiver node
    // subscribed to Change_state_or_time and Get_state_and_time. The clock
    // starts standing at the wall clock's now with status Live, buffering
    // Off and consumption Off. `wall_clock` gives the UTC time (the system
    // clock unless a test injects one). Throws Invalid_pointer for an empty
    // bus or wall clock.
    static std::shared_ptr<Playback_clock_node> create(const Settings& settings, std::shared_ptr<Message_bus> bus,
                                                       std::shared_ptr<time::Clock> wall_clock = nullptr);

    ~Playback_clock_node() override;
    Playback_clock_node(const Playback_clock_node&) = delete;
    Playback_clock_node& operator=(const Playback_clock_node&) = delete;

    // The playback time. Any thread.
    boost::posix_time::ptime now() override;

    // The bus receiver: applies Change_state_or_time, answers it and
    // Get_state_and_time; ignores other types. Any thread.
    void on_bus_message(const Message_ptr& message);

    // Stops the clock at the current playback time (if it runs), sets status
    // Live, buffering Off, consumption Off and sends State_and_time with
    // `stopped` true. Called by the presentation layer when the pipeline
    // stops or a new output catalogue arrives.
    void reset_to_live();

    util::bus::Node_id node_id() const noexcept { return bus_node_.node_id(); }

private:
    Playback_clock_node(const Settings& settings, std::shared_ptr<Message_bus> bus,
                        std::shared_ptr<time::Clock> wall_clock);

    // All with mutex_ held.
    boost::posix_time::ptime playback_time();
    void freeze();
    std::shared_ptr<Message> state_and_time(bool state_changed, bool time_set, bool stopped);
    std::shared_ptr<Message> apply(const Message& command);

    void send(const std::shared_ptr<Message>& answer);

    const Settings settings_;
    const std::shared_ptr<Message_bus> bus_;
    const std::shared_ptr<time::Clock> wall_clock_;
    util::bus::Receiver_node_handle bus_node_;

    std::mutex mutex_;  // guards the four members below
    Playback_state_info state_;
    // Wall time minus playback time; present exactly while the clock runs.
    std::optional<boost::posix_time::time_duration> running_offset_;
    // Present exactly while the clock stands.
    std::optional<boost::posix_time::ptime> frozen_time_;

    bool play_on_set_playback_time_ = true;
    bool pause_on_playback_state_live_ = true;
};

} // namespace tavin::lyr::prs
