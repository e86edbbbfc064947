#pragma once
// Accessor of the process-wide util::Period_timer: a UTC clock and a period
// of 0.25 s, ticking on a pool thread of its own while it lives.

#include <memory>

namespace tavin::util {

class Period_timer;

class Period_timer_singleton {
public:
    // The living timer, or a new one. Thread-safe.
    static std::shared_ptr<Period_timer> instance();
    // The living timer, or an empty pointer; never creates one. Thread-safe.
    static std::shared_ptr<Period_timer> peek();
};

} // namespace tavin::util
