/*
 * Collects the extensions' runnable factories once, then serves create_runnables from one cached
 * slot per factory and index. A factory is asked for its count on each call but for a runnable
 * only where the slot is empty, while the predicate is applied anew each time.
 */
#include "tavin/xtn/runnable_factory_registry.h"

#include "tavin/log/entry.h"
#include "tavin/xtn/detail/collect_factories.h"
#include "tavin/xtn/extension_runnable.h"
#include "tavin/xtn/extension_with_runnable_factory.h"
#include "tavin/xtn/runnable_factory.h"
#include "tavin/xtn/runnable_factory_entry.h"

namespace tavin::xtn {

Runnable_factory_registry::Runnable_factory_registry(const Extension_list& extensions) {
    for (auto& factory : detail::collect_factories(extensions, runnable_factory_capability, "runnable",
                                                   &Extension_with_runnable_factory::get_runnable_factory))
        entries_.push_back(std::make_unique<Runnable_factory_entry>(std::move(factory)));
}

// Defined where Runnable_factory_entry is complete, as destroying the unique_ptr elements
// requires.
Runnable_factory_registry::~Runnable_factory_registry() = default;

std::vector<std::shared_ptr<Extension_runnable>> Runnable_factory_registry::create_runnables(const Predicate& accept) {
    std::vector<std::shared_ptr<Extension_runnable>> accepted;
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        const auto count = entry->factory->get_runnable_count();
        // Added slots start null. If a count goes from 3 to 2, slot 2 is released, and a later
        // return to 3 asks the factory for a new runnable there.
        entry->runnables.resize(count);
        for (std::uint32_t index = 0; index < count; ++index) {
            auto& runnable = entry->runnables[index];
            if (!runnable) runnable = detail::keep_loaded(entry->factory->create_runnable(index), entry->factory);
            if (!runnable) {
                log::Entry(log::Severity::Error).write(Text::format("Unable to get valid extension runnable from factory."));
                continue;
            }
            // A rejected runnable stays in its slot, so a later call with another predicate can
            // return the same object.
            if (accept(*runnable)) accepted.push_back(runnable);
        }
    }
    return accepted;
}

} // namespace tavin::xtn
