#pragma once
// The program option "log-to-stdout" (registered outside every group): the
// minimum severity of the standard-output log sink; without it that sink is
// not installed.

namespace tavin::po {

inline constexpr const char* stdout_sink_option_name = "log-to-stdout";

} // namespace tavin::po
