/*
 * Estimates a frame rate from whatever timing a stream of messages offers. Each update takes the
 * best evidence in its item: a stated rate, else Pts stamps with a time base, else the time base
 * alone, and records the kind in state_. frame_rate then computes from that state and empties the
 * collected stamps, so is_valid should be asked first, and a second call straight after a stamp
 * estimate yields initial_rate.
 */
#include "tavin/msg/container/v1/frame_rate_estimator.h"

#include <cmath>
#include <limits>

#include "tavin/log/entry.h"
#include "tavin/msg/container/v1/time_stamp.h"

namespace tavin::msg::container::v1 {

namespace {

using pb::container::v1::coordinates::Time;

} // namespace

bool Frame_rate_estimator::update(const std::shared_ptr<Base_type_safe>& message, int index) {
    // The reader has to stay alive for the whole function, because base refers into the message it
    // gives access to.
    const auto reader = check_pointer(message)->read();
    const Base_type& base = *reader;

    // A rate that is not a positive finite number would stall or race the
    // player's frame pacing; such metadata counts as absent.
    if (const auto rate = get_frame_rate(base, index); rate && std::isfinite(*rate) && *rate > 0.0) {
        rate_ = *rate;
        state_ = State::metadata;
        return true;
    }
    const auto time_base = get_time_base(base, index);
    // Either zero would end in a division by zero when the rate is computed. Returning false
    // leaves the earlier state and estimate as they were.
    if (!time_base || time_base->numerator() == 0 || time_base->denominator() == 0) return false;

    switch (classify_data_stamps(base, index)) {
    case Data_stamps::pts:
        if (const auto stamp = find_time_stamp(base.data(index).coordinates(), Time::Pts)) stamps_.push_back(*stamp);
        state_ = State::stamps;
        break;
    case Data_stamps::time_base:
        state_ = State::time_base;
        break;
    case Data_stamps::device:
    case Data_stamps::none:
        return false;
    }
    // Stored only once the item has been accepted. One time base is kept, so the latest applies to
    // all stamps collected so far.
    time_base_numerator_ = time_base->numerator();
    time_base_denominator_ = time_base->denominator();
    return true;
}

bool Frame_rate_estimator::is_valid() const noexcept {
    // Only the stamp estimate has to wait for data; the initial state counts as valid too and
    // answers with initial_rate.
    return state_ != State::stamps || stamps_.size() >= stamps_needed;
}

double Frame_rate_estimator::frame_rate() {
    switch (state_) {
    case State::initial:
        return initial_rate;
    case State::metadata:
        return rate_;
    case State::stamps: {
        const double rate = rate_from_stamps();
        stamps_.clear();
        return rate;
    }
    case State::time_base: {
        const double rate = rate_from_time_base();
        // Stamps left from an earlier stamp state are dropped, so they cannot mix with a later
        // run.
        stamps_.clear();
        return rate;
    }
    }
    return initial_rate;
}

double Frame_rate_estimator::rate_from_stamps() const {
    // Unsigned differences: a stamp that goes back gives a huge step that
    // never wins. A repeated stamp gives no step at all.
    std::uint64_t smallest = std::numeric_limits<std::uint64_t>::max();
    bool found = false;
    for (std::size_t i = 1; i < stamps_.size(); ++i) {
        const std::uint64_t step = stamps_[i] - stamps_[i - 1];
        if (step == 0) continue;
        if (step < smallest) smallest = step;
        found = true;
    }
    if (!found) return initial_rate;
    const double tick = static_cast<double>(time_base_numerator_) / static_cast<double>(time_base_denominator_);
    // With a time base of 1/90000, stamps 0, 3600 and 10800 have steps 3600 and 7200; the smallest
    // gives 90000 / 3600 = 25. Taking the smallest keeps a missing frame from lowering the rate.
    return 1.0 / (tick * static_cast<double>(smallest));
}

double Frame_rate_estimator::rate_from_time_base() const {
    // The time base is read as the duration of one frame: 1/25 gives 25, and 1001/30000 gives
    // about 29.97. Written as 25/1 it gives 0.04, which the branch below turns back into 25.
    const double rate = static_cast<double>(time_base_denominator_) / static_cast<double>(time_base_numerator_);
    if (rate < 0.1) {
        // A time base written as the rate itself (25/1).
        log::Entry(log::Severity::Warning).write(Text::format("Inverting framerate because it is < 0.1"));
        return 1.0 / rate;
    }
    return rate;
}

} // namespace tavin::msg::container::v1
