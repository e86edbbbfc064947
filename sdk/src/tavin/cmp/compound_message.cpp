/*
 * Keeps shared message parts in a map, refusing a null on entry so that a lookup yields either a
 * real part or an exception.
 */
#include "tavin/cmp/compound_message.h"

#include "tavin/cmp/exception.h"
#include "tavin/cntr/exception.h"

namespace tavin::cmp {

const std::string& Compound_message::type_id() {
    static const std::string id = "compound";
    return id;
}

void Compound_message::add(const std::string& key, Message_ptr message) {
    check_pointer(message);
    // emplace leaves an existing entry untouched and reports false, so a duplicate key cannot
    // replace a part.
    if (!messages_.emplace(key, std::move(message)).second) throw cntr::Map_insertion_failure();
}

const Message_ptr& Compound_message::get_message(const std::string& key) const {
    const auto found = messages_.find(key);
    if (found == messages_.end()) throw Message_not_found(key);
    return found->second;
}

} // namespace tavin::cmp
