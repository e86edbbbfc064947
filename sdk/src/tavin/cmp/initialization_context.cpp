#include "tavin/cmp/initialization_context.h"

#include <boost/thread/locks.hpp>

namespace tavin::cmp {

const std::string& Initialization_context::connection_information_key() {
    static const std::string key = "connection_information";
    return key;
}

void Initialization_context::set(const std::string& key, std::any value) {
    boost::unique_lock<boost::shared_mutex> lock(mutex_);
    values_.insert_or_assign(key, std::move(value));
}

std::any Initialization_context::get(const std::string& key) const {
    boost::shared_lock<boost::shared_mutex> lock(mutex_);
    const auto found = values_.find(key);
    return found == values_.end() ? std::any() : found->second;
}

} // namespace tavin::cmp
