#pragma once
// tavin::xtn::Runnable_factory: made by an extension with the capability
// "runnable_factory"; offers a numbered set of runnables for the services
// of the system control layers. The host asks each index once and keeps
// the object (xtn::Runnable_factory_registry), so one runnable may be
// started and stopped several times.
//
// Called under the registry's mutex: a factory must not call back into the
// registry.

#include <cstdint>
#include <memory>

namespace tavin::xtn {

class Extension_runnable;

class Runnable_factory {
public:
    virtual ~Runnable_factory();

    // A new runnable for an index below the count; null when it cannot
    // make one (it is asked again later).
    virtual std::shared_ptr<Extension_runnable> create_runnable(std::uint32_t index) = 0;
    // Indexes 0 to count - 1 are offered; the count may change between calls.
    virtual std::uint32_t get_runnable_count() = 0;
};

} // namespace tavin::xtn
