#pragma once
// tavin::msg::container::v1::Frame_rate_estimator derives the frame rate of
// a video stream from whatever timing its messages carry: a frame rate in
// the metadata, Pts stamps with a time base, or a bare time base. A video
// item feeds it every message and paces its frames by the estimate.
//
// The estimate is always finite and positive: repeated stamps and time
// bases with a zero part are not taken.
//
// Not thread-safe: one estimator belongs to one caller.

#include <cstdint>
#include <memory>
#include <vector>

#include "tavin/core/reader_writer_safe.h"
#include "tavin/msg/container/v1/data_item_readers.h"

namespace tavin::msg::container::v1 {

using Base_type_safe = Reader_writer_safe<Base_type>;

class Frame_rate_estimator {
public:
    enum class State : std::int32_t { initial = 0, metadata = 1, stamps = 2, time_base = 3 };

    // The estimate before any information arrived.
    static constexpr double initial_rate = 120.0;
    // Pts stamps needed before an estimate from stamps is valid.
    static constexpr std::size_t stamps_needed = 30;

    // Reads the data item at `index` under the message's shared lock and
    // takes its timing: a metadata frame rate first, else Pts stamps or a
    // bare time base. Returns whether it took anything. Throws
    // Invalid_pointer for a null message.
    bool update(const std::shared_ptr<Base_type_safe>& message, int index);

    // Whether frame_rate may be called: always, except in the stamps state
    // before enough stamps arrived.
    bool is_valid() const noexcept;

    // The estimate in frames per second. Estimates from stamps and time
    // bases consume the stamps gathered so far.
    double frame_rate();

    State state() const noexcept { return state_; }

private:
    double rate_from_stamps() const;
    double rate_from_time_base() const;

    std::vector<std::uint64_t> stamps_;
    State state_ = State::initial;
    std::uint32_t time_base_numerator_ = 0;
    std::uint32_t time_base_denominator_ = 0;
    double rate_ = 0.0;
};

} // namespace tavin::msg::container::v1
