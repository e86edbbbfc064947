/*
 * Waits out a finite, positive timestep, skipping infinity and NaN, which no sleep could honour,
 * and hands back an empty sample.
 */
#include "tavin/ext/hwmon/cpu_monitor_base.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace tavin::ext::hwmon {

CPU_monitor_base::~CPU_monitor_base() = default;

Cpu_usage CPU_monitor_base::sample(double timestep) {
    if (timestep > 0.0 && std::isfinite(timestep))
        std::this_thread::sleep_for(std::chrono::duration<double>(timestep));
    return {};
}

} // namespace tavin::ext::hwmon
