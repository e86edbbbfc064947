/*
 * Relies on emplace leaving an existing entry untouched, so a repeated id is reported by an
 * exception and the first texts stay.
 */
#include "tavin/cmp/property_id_to_value_map.h"

#include "tavin/cntr/exception.h"

namespace tavin::cmp {

void Property_id_to_value_map::insert(const std::string& id, std::vector<std::string> texts) {
    if (!values_.emplace(id, std::move(texts)).second) throw cntr::Map_insertion_failure();
}

} // namespace tavin::cmp
