#pragma once
// What a layer tells its nodes through its layer-event signal.

#include <cstdint>

namespace tavin::lyr::msg::sys::pimpl {

enum class Layer_event : std::int32_t {
    Reset = 0,
    Start = 1,
    Stop = 2,
    Pause = 3,
    Resume = 4,
};

} // namespace tavin::lyr::msg::sys::pimpl
