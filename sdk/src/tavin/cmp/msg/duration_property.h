#pragma once
// The reading of the interval and duration properties of the source
// components: seconds, where anything not greater than 0 (NaN included)
// means no wait at all.

namespace tavin::cmp::msg {

inline double clamp_duration(double seconds) noexcept { return seconds > 0.0 ? seconds : 0.0; }

} // namespace tavin::cmp::msg
