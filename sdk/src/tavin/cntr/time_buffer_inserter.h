#pragma once
// tavin::cntr::Time_buffer_inserter: fills a playback time buffer with the
// messages due around a playback time. The playback receiver owns one per
// played-back source and calls it from its insertion timer.

#include <cstddef>

#include <boost/date_time/posix_time/ptime.hpp>

#include "tavin/cntr/time_buffer.h"

namespace tavin::cntr {

template <typename Message>
class Time_buffer_inserter {
public:
    using Buffer_safe = Reader_writer_safe<Time_buffer<Message>>;

    virtual ~Time_buffer_inserter() = default;

    // Inserts the messages due from `time` on; the number inserted. Takes
    // the holder's locks itself.
    virtual std::size_t insert(Buffer_safe& buffer, const boost::posix_time::ptime& time) = 0;
};

using Base_type_time_buffer_inserter =
    Time_buffer_inserter<std::shared_ptr<Reader_writer_safe<pb::container::v1::BaseType>>>;

} // namespace tavin::cntr
