#pragma once
// Accessor of the process-wide util::app::Application_info.

#include <memory>

namespace tavin::util::app {

class Application_info;

class Application_info_singleton {
public:
    // The living object, or a new one. Thread-safe.
    static std::shared_ptr<Application_info> instance();
    // The living object, or an empty pointer; never creates one. Thread-safe.
    static std::shared_ptr<Application_info> peek();
};

} // namespace tavin::util::app
