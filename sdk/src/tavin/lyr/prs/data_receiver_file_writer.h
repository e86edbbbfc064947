#pragma once
// tavin::lyr::prs::Data_receiver_file_writer: the data receiver that plays
// the recordings of one recording location back into a source, at the pace
// of the presentation's playback clock. Two timers on that clock do the
// work: the insertion timer (every 0.1 s) reads the recorded messages of
// the next 0.2 s ahead of the playback time into a time buffer, and the
// extraction timer (every 0.01 s) takes out what the playback time has
// reached and hands the newest of it to the writer base, which queues and
// delivers it. A display shows the latest state at the playback time, so
// older due messages are dropped; a clock that stands releases nothing.
//
// A State_and_time that sets the playback time (a jump) empties the buffer
// and reads on from the clock's new time. Get_playback_time_intervals is
// answered with Playback_time_intervals, the recorded intervals of the
// location, while connected. A seek that finds no recording at the
// playback time leaves the receiver idle until the next jump.
//
// The receiver takes no settings of its own: settings under
// "class.tavin::lyr::prs::Data_receiver_file_writer" draw a Warning.
//
// Thread-safe as its base: the timers tick on pool threads of their own,
// the bus delivers on its pool threads, `connect` and `disconnect` run on
// the consumer's thread. Locks are taken in the order mutex_ -> reader ->
// buffer; the ticks take only the reader and the buffer, and a message is
// enqueued after the buffer's lock is released.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/cntr/time_buffer.h"
#include "tavin/lyr/prs/data_receiver_writer.h"

namespace tavin::time {
class Clock;
}

namespace tavin::lyr::prs {

class Data_receiver_file_writer final : public Data_receiver_writer {
public:
    static constexpr double insertion_period = 0.1;
    static constexpr double extraction_period = 0.01;
    // How far ahead of the playback time the buffer is filled.
    static boost::posix_time::time_duration reading_window();

    // A receiver listening to State_and_time and Get_playback_time_intervals
    // on the bus (Invalid_pointer for an empty bus); not yet connected. The
    // clock is held weakly: once it is gone, no timer starts.
    static std::shared_ptr<Data_receiver_file_writer> create(const Settings& settings,
                                                             Data_receiver_description description,
                                                             std::shared_ptr<Message_bus> bus,
                                                             std::weak_ptr<time::Clock> clock, Callback callback,
                                                             Playback_status status, std::filesystem::path location,
                                                             std::filesystem::path filename_stem);

    // Stops (timers, send runnable, deliveries in flight) first.
    ~Data_receiver_file_writer() override;

    const std::filesystem::path& location() const noexcept { return location_; }
    const std::filesystem::path& filename_stem() const noexcept { return filename_stem_; }
    // The extent of the messages read ahead and not yet released; none
    // when the buffer is empty.
    std::optional<cntr::Base_type_time_buffer::Interval> buffered() const;

    // Answers Get_playback_time_intervals; follows jumps of the playback
    // time, then sets the gate, on State_and_time.
    void on_presentation_message(const Message_ptr& message) override;

private:
    struct Reader;
    struct Timer;

    Data_receiver_file_writer(const Settings& settings, Data_receiver_description description,
                              std::shared_ptr<Message_bus> bus, std::weak_ptr<time::Clock> clock, Callback callback,
                              Playback_status status, std::filesystem::path location,
                              std::filesystem::path filename_stem);

    // Opens the location, starts both timers and fills the buffer from the
    // playback time, then starts the base's send runnable.
    bool connect() override;
    // Releases the timers, the reader and what the buffer holds, then
    // stops the base's send runnable. Without a reader it only logs.
    void disconnect() override;

    // The timers' work, with the clock's time of the tick.
    void insertion_step(Reader& reader, const boost::posix_time::ptime& time);
    void extraction_step(const boost::posix_time::ptime& time);
    // The insertion step with the reader's lock held.
    void insert_locked(Reader& reader, const boost::posix_time::ptime& time);

    // With mutex_ held.
    std::unique_ptr<Timer> start_timer(double period, bool insertion, const std::shared_ptr<Reader>& reader);
    // Empties the buffer, seeks to the clock's time and fills the buffer
    // from there, all in one step under the reader's lock.
    void start_insertion();
    void jump(const Message& message);
    void answer_time_intervals();

    const std::weak_ptr<time::Clock> clock_;
    const std::filesystem::path location_;
    const std::filesystem::path filename_stem_;
    const std::shared_ptr<cntr::Base_type_time_buffer_safe> buffer_;

    std::mutex mutex_;  // guards what follows; see the lock order above
    std::shared_ptr<Reader> reader_;
    std::unique_ptr<Timer> insertion_timer_;
    std::unique_ptr<Timer> extraction_timer_;
};

} // namespace tavin::lyr::prs
