#pragma once
// The Debug line "<owner>: <class> singleton created." that the hand-overs
// of the host's singletons to plug-ins and extensions write for a
// singleton that they have just made.

#include <memory>

#include "tavin/core/text.h"

namespace tavin::log {

void log_singleton_created(const Text& owner, const char* class_name);

// Logs when the caller's pointer is the singleton's only owner, which means
// that the accessor has just made it.
template <typename T>
void log_if_created(const std::shared_ptr<T>& singleton, const Text& owner, const char* class_name) {
    if (singleton.use_count() == 1) log_singleton_created(owner, class_name);
}

} // namespace tavin::log
