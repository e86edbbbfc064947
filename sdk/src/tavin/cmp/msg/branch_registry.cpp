/*
 * Keeps one coordinate store per branch number: start makes or reuses the branch's store and
 * empties it, while find just looks it up.
 */
#include "tavin/cmp/msg/branch_registry.h"

#include <mutex>

#include "tavin/msg/system_coordinate.h"

namespace tavin::cmp::msg {

std::shared_ptr<tavin::msg::System_coordinate> Branch_registry::start(std::uint32_t branch) {
    std::shared_ptr<tavin::msg::System_coordinate> store;
    {
        std::unique_lock lock(stores_mutex_);
        auto& entry = stores_[branch];
        if (!entry) entry = std::make_shared<tavin::msg::System_coordinate>();
        // The copied pointer keeps the store reachable after the lock is released, when another
        // start may already be changing the map.
        store = entry;
    }
    store->clear();  // outside the registry's lock: the store has its own
    return store;
}

std::shared_ptr<tavin::msg::System_coordinate> Branch_registry::find(std::uint32_t branch) const {
    std::shared_lock lock(stores_mutex_);
    const auto found = stores_.find(branch);
    return found == stores_.end() ? nullptr : found->second;
}

Branch_registry& get_branch_registry() {
    static Branch_registry registry;
    return registry;
}

} // namespace tavin::cmp::msg
