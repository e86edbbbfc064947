#pragma once
// tavin::xtn::Capability_holder: the names an extension object stands for.
// On an extension (xtn::Extension) they are its capabilities
// ("program_options", "runnable_factory", ...); on an extension runnable
// (xtn::Extension_runnable) they are the services it serves
// ("system_v2_service", "pipeline_service", "rpc").
//
// The extension's own code fills the set when it builds the object; the
// set never changes afterwards, so reading it needs no lock.

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace tavin::xtn {

using Capability_names = std::set<std::string, std::less<>>;

class Capability_holder {
public:
    virtual ~Capability_holder();

    // Exact, case-sensitive comparison.
    bool has_capability(std::string_view name) const { return names_.find(name) != names_.end(); }
    // In ascending order.
    const Capability_names& get_capabilities() const noexcept { return names_; }

protected:
    explicit Capability_holder(Capability_names names) : names_(std::move(names)) {}
    Capability_holder(const Capability_holder&) = default;
    Capability_holder& operator=(const Capability_holder&) = default;

private:
    Capability_names names_;
};

} // namespace tavin::xtn
