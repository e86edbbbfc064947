#include "tavin/lyr/prs/data_receiver_file_writer.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/signals2/connection.hpp>

#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/msg/container/v1/recording_location_reader_duration_inserter.h"
#include "tavin/msg/container/v1/time_stamp.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/time/clock.h"
#include "tavin/util/period_timer.h"

namespace tavin::lyr::prs {
namespace {

const std::string class_name = "tavin::lyr::prs::Data_receiver_file_writer";

void log_debug(const Text& pattern, const std::string& owner, const std::string& sink) {
    log::Entry(log::Severity::Debug).write(format(pattern, owner, sink));
}

// Reading a location may fail (a broken file, a time stamp met twice): the
// step or answer under way ends here and the next one reads on.
void log_failure(const std::string& owner, const std::string& sink, const std::string& what) {
    log::Entry(log::Severity::Warning)
        .write(format(Text::format("%s: Playback of '%s' failed: %s"), owner, sink, what));
}

} // namespace

// The recording location reader, locked for every use.
struct Data_receiver_file_writer::Reader {
    Reader(const std::filesystem::path& location, const std::filesystem::path& stem)
        : inserter(location, std::nullopt, stem, reading_window()) {}

    std::mutex mutex;
    msg::container::v1::Recording_location_reader_duration_inserter inserter;
};

// A period timer on the playback clock and the connection of its step. The
// connection goes first; the timer then waits for a tick under way.
struct Data_receiver_file_writer::Timer {
    std::unique_ptr<util::Period_timer> timer;
    boost::signals2::scoped_connection connection;

    ~Timer() {
        connection.disconnect();
        timer.reset();
    }
};

boost::posix_time::time_duration Data_receiver_file_writer::reading_window() {
    return boost::posix_time::microseconds(200000);
}

std::shared_ptr<Data_receiver_file_writer> Data_receiver_file_writer::create(
    const Settings& settings, Data_receiver_description description, std::shared_ptr<Message_bus> bus,
    std::weak_ptr<time::Clock> clock, Callback callback, Playback_status status, std::filesystem::path location,
    std::filesystem::path filename_stem) {
    std::shared_ptr<Data_receiver_file_writer> receiver(new Data_receiver_file_writer(
        settings, std::move(description), check_pointer(std::move(bus)), std::move(clock), std::move(callback), status,
        std::move(location), std::move(filename_stem)));
    receiver->listen({Message_type::state_and_time, Message_type::get_playback_time_intervals});
    return receiver;
}

Data_receiver_file_writer::Data_receiver_file_writer(const Settings& settings, Data_receiver_description description,
                                                     std::shared_ptr<Message_bus> bus,
                                                     std::weak_ptr<time::Clock> clock, Callback callback,
                                                     Playback_status status, std::filesystem::path location,
                                                     std::filesystem::path filename_stem)
    : Data_receiver_writer(settings, std::move(description), std::move(bus), std::move(callback), status),
      clock_(std::move(clock)),
      location_(std::move(location)),
      filename_stem_(std::move(filename_stem)),
      buffer_(std::make_shared<cntr::Base_type_time_buffer_safe>(std::make_shared<cntr::Base_type_time_buffer>())) {
    warn_unused_class_settings(this->settings(), class_name);
}

Data_receiver_file_writer::~Data_receiver_file_writer() { stop(); }

std::optional<cntr::Base_type_time_buffer::Interval> Data_receiver_file_writer::buffered() const {
    return buffer_->read()->interval();
}

bool Data_receiver_file_writer::connect() {
    const auto& owner = description().owner_name;
    log_debug(Text::format("%s: Connect to file writer '%s'."), owner, sink_name());
    // What an earlier connect left goes after the mutex is released.
    std::shared_ptr<Reader> previous_reader;
    std::unique_ptr<Timer> previous_insertion;
    std::unique_ptr<Timer> previous_extraction;
    {
        std::lock_guard lock(mutex_);
        auto reader = std::make_shared<Reader>(location_, filename_stem_);
        {
            std::lock_guard reading(reader->mutex);
            reader->inserter.reader().rescan();
        }
        previous_reader = std::exchange(reader_, reader);
        previous_insertion = std::exchange(insertion_timer_, start_timer(insertion_period, true, reader));
        if (insertion_timer_) {
            log_debug(Text::format("%s: Insertion thread claimed (sink '%s')."), owner, sink_name());
            start_insertion();
        }
        previous_extraction = std::exchange(extraction_timer_, start_timer(extraction_period, false, reader));
        if (extraction_timer_)
            log_debug(Text::format("%s: Extraction thread claimed (sink '%s')."), owner, sink_name());
    }
    return Data_receiver_writer::connect();
}

void Data_receiver_file_writer::disconnect() {
    const auto& owner = description().owner_name;
    log_debug(Text::format("%s: Disconnect from file writer '%s'."), owner, sink_name());
    std::shared_ptr<Reader> reader;
    std::unique_ptr<Timer> insertion;
    std::unique_ptr<Timer> extraction;
    {
        std::lock_guard lock(mutex_);
        if (!reader_) return;
        reader = std::move(reader_);
        insertion = std::move(insertion_timer_);
        extraction = std::move(extraction_timer_);
    }
    // Releasing a timer waits for its tick under way, which takes the
    // reader's and the buffer's locks: so not under any lock here.
    if (insertion) {
        insertion.reset();
        log_debug(Text::format("%s: Insertion thread released (sink '%s')."), owner, sink_name());
        std::lock_guard reading(reader->mutex);
        reader->inserter.reader().reset();
    }
    if (extraction) {
        extraction.reset();
        buffer_->write()->clear();
        log_debug(Text::format("%s: Extraction thread released (sink '%s')."), owner, sink_name());
    }
    reader.reset();
    Data_receiver_writer::disconnect();
}

std::unique_ptr<Data_receiver_file_writer::Timer> Data_receiver_file_writer::start_timer(
    double period, bool insertion, const std::shared_ptr<Reader>& reader) {
    auto clock = clock_.lock();
    if (!clock) return nullptr;
    auto timer = std::make_unique<Timer>();
    timer->timer = std::make_unique<util::Period_timer>(std::move(clock), period);
    // The timers go before the receiver does (disconnect), so the steps may
    // use `this`. Each step is a boundary: what it throws is logged here.
    timer->connection = timer->timer->signal().connect([this, insertion, reader](const boost::posix_time::ptime& now) {
        try {
            if (insertion)
                insertion_step(*reader, now);
            else
                extraction_step(now);
        } catch (const std::exception& e) {
            log_failure(description().owner_name, sink_name(), e.what());
        }
    });
    return timer;
}

void Data_receiver_file_writer::start_insertion() {
    const auto clock = clock_.lock();
    if (!insertion_timer_ || !clock || !reader_) return;
    const auto now = clock->now();
    bool sought = false;
    try {
        // One step under the reader's lock: an insertion tick before it may
        // have sought to its own time and filled the buffer, and a tick
        // between the seek and the fill would do so too; filling from here
        // would then insert the same records again.
        std::lock_guard reading(reader_->mutex);
        reader_->inserter.reader().reset();
        buffer_->write()->clear();
        sought = reader_->inserter.reader().seek(now);
        // Fills the buffer before the first tick.
        if (sought) insert_locked(*reader_, now);
    } catch (const std::exception& e) {
        log_failure(description().owner_name, sink_name(), e.what());
        return;
    }
    if (!sought)
        log::Entry(log::Severity::Debug)
            .write(format(Text::format("%s: Cannot start insertion (sink '%s'): %s"), description().owner_name,
                          sink_name(), boost::posix_time::to_simple_string(now)));
}

void Data_receiver_file_writer::insertion_step(Reader& reader, const boost::posix_time::ptime& time) {
    std::lock_guard reading(reader.mutex);
    insert_locked(reader, time);
}

void Data_receiver_file_writer::insert_locked(Reader& reader, const boost::posix_time::ptime& time) {
    if (is_stopping()) return;
    auto& location = reader.inserter.reader();
    location.rescan();
    // A playback time past the recorded end (live playback of a recording
    // still written) found nothing to seek to: once records reach it, they do.
    if (!location.has_position() && !time.is_special() && time >= msg::container::v1::stamp_to_time(0))
        location.seek(time);
    reader.inserter.insert(*buffer_, time);
}

void Data_receiver_file_writer::extraction_step(const boost::posix_time::ptime& time) {
    if (is_stopping()) return;
    const auto due = buffer_->write()->extract_until(time);
    // Only the newest: a display shows the state at the playback time.
    if (!due.empty()) enqueue(due.rbegin()->second);
}

void Data_receiver_file_writer::on_presentation_message(const Message_ptr& message) {
    if (!message) return;
    switch (message->type) {
    case Message_type::get_playback_time_intervals:
        try {
            answer_time_intervals();
        } catch (const std::exception& e) {
            log_failure(description().owner_name, sink_name(), e.what());
        }
        return;
    case Message_type::state_and_time:
        if (message->time_set) jump(*message);
        Data_receiver_writer::on_presentation_message(message);
        return;
    default:
        return;
    }
}

void Data_receiver_file_writer::jump(const Message& message) {
    std::lock_guard lock(mutex_);
    const auto time = message.playback_time.value_or(boost::posix_time::ptime());
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("%s: Playback time modified (sink '%s'): %s"), description().owner_name,
                      sink_name(), boost::posix_time::to_simple_string(time)));
    if (!reader_ || !insertion_timer_ || !extraction_timer_) return;
    start_insertion();
}

void Data_receiver_file_writer::answer_time_intervals() {
    std::vector<msg::container::v1::Recorded_interval> recorded;
    {
        std::lock_guard lock(mutex_);
        if (!reader_ || is_stopping()) return;
        std::lock_guard reading(reader_->mutex);
        reader_->inserter.reader().rescan();
        recorded = reader_->inserter.reader().time_intervals();
    }
    auto answer = std::make_shared<Message>(Message_type::playback_time_intervals);
    answer->names = Source_names{description().owner_name, sink_name(), description().source_name};
    for (const auto& interval : recorded) answer->time_intervals.push_back({interval.first, true, interval.last, true});
    bus()->send(Message_ptr(std::move(answer)), bus_node_id());
}

} // namespace tavin::lyr::prs
