#pragma once
// Accessor of the process logger under the name the singleton holder and
// the plug-in hand-over use; the same object as log::Logger::instance().

#include <memory>

namespace tavin::log {

class Logger;

class Logger_singleton {
public:
    // The living logger, or a new one. Thread-safe.
    static std::shared_ptr<Logger> instance();
    // The living logger, or an empty pointer; never creates one. Thread-safe.
    static std::shared_ptr<Logger> peek();
};

} // namespace tavin::log
