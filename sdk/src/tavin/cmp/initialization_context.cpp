/*
 * Keeps type-erased values by key; a writer locks out everyone, while readers share the lock.
 */
#include "tavin/cmp/initialization_context.h"

#include <mutex>

namespace tavin::cmp {

const std::string& Initialization_context::connection_information_key() {
    static const std::string key = "connection_information";
    return key;
}

void Initialization_context::set(const std::string& key, std::any value) {
    std::unique_lock lock(mutex_);
    values_.insert_or_assign(key, std::move(value));
}

std::any Initialization_context::get(const std::string& key) const {
    std::shared_lock lock(mutex_);
    const auto found = values_.find(key);
    // The value is copied out while the lock is still held, so a later set cannot replace what the
    // caller received.
    return found == values_.end() ? std::any() : found->second;
}

} // namespace tavin::cmp
