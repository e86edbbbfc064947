#pragma once
// tavin::cntr::Time_buffer: recorded messages waiting for the playback
// clock, ordered by their time stamps, one message per stamp. The recording
// reader inserts the messages of the next window ahead of the playback
// time; the playback receiver extracts what the clock has reached and
// clears the buffer when the playback time jumps.
//
// Not locked itself: the two sides share it through a Time_buffer_safe
// holder, reading its extent under the shared lock and inserting,
// extracting and clearing under the exclusive lock.

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <boost/date_time/posix_time/ptime.hpp>

#include "tavin/cntr/exception.h"
#include "tavin/core/reader_writer_safe.h"

namespace tavin::pb::container::v1 {
class BaseType;
}

namespace tavin::cntr {

template <typename Message>
class Time_buffer {
public:
    using Time = boost::posix_time::ptime;
    using Map = std::map<Time, Message>;

    // The closed interval [lower, upper].
    struct Interval {
        Time lower;
        Time upper;
        bool operator==(const Interval&) const = default;
    };

    // Adds the entries in time order. A time already present throws
    // Map_insertion_failure: the entries before it stay, it and the rest
    // are dropped. The entries are moved in without copying.
    void insert(Map entries) {
        while (!entries.empty()) {
            auto node = entries.extract(entries.begin());
            const auto result = entries_.insert(std::move(node));
            if (!result.inserted) throw Map_insertion_failure();
        }
    }

    // Removes and returns every entry at or before the time, in time order.
    Map extract_until(const Time& time) {
        Map due;
        const auto end = entries_.upper_bound(time);
        while (entries_.begin() != end) due.insert(due.end(), entries_.extract(entries_.begin()));
        return due;
    }

    void clear() noexcept { entries_.clear(); }

    // [earliest, latest] of the entries; none when empty.
    std::optional<Interval> interval() const {
        if (entries_.empty()) return std::nullopt;
        return Interval{entries_.begin()->first, entries_.rbegin()->first};
    }

    bool empty() const noexcept { return entries_.empty(); }
    std::size_t size() const noexcept { return entries_.size(); }

private:
    Map entries_;
};

// The buffer of the playback side: shared base-type messages in their
// holders, and the holder that the reader and the receiver share.
using Base_type_time_buffer = Time_buffer<std::shared_ptr<Reader_writer_safe<pb::container::v1::BaseType>>>;
using Base_type_time_buffer_safe = Reader_writer_safe<Base_type_time_buffer>;

} // namespace tavin::cntr
