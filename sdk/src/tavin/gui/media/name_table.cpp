/*
 * Keeps each row in two maps, one ordered by name and one hashed by value, so that either side
 * finds the other. Only insert writes, and it fills both, which keeps them in step.
 */
#include "tavin/gui/media/name_table.h"

#include <stdexcept>

#include "tavin/core/exception.h"
#include "tavin/util/compare_nocase.h"

namespace tavin::gui::media {

bool less_nocase(const std::string& first, const std::string& second) {
    return util::compare_nocase(first.c_str(), second.c_str()) < 0;
}

void Name_table::insert(const std::string& name, int value) {
    // Both checks come before either map changes. After ("H264", 1), the row ("h264", 2) fails on
    // the name and ("AVC", 1) on the value.
    if (by_name_.contains(name)) throw First_already_present();
    if (by_value_.contains(value)) throw Second_already_present();
    by_name_.emplace(name, value);
    by_value_.emplace(value, name);
}

int Name_table::value(const std::string& name) const {
    const auto found = by_name_.find(name);
    if (found == by_name_.end()) throw std::out_of_range("No row named '" + name + "'.");
    return found->second;
}

std::optional<std::string> Name_table::name(int value) const {
    const auto found = by_value_.find(value);
    if (found == by_value_.end()) return std::nullopt;
    return found->second;
}

bool Name_table::contains(const std::string& name) const { return by_name_.contains(name); }

} // namespace tavin::gui::media
