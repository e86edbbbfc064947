/*
 * Writes a Debug line that names the owner and the class of a new singleton.
 */
#include "tavin/log/singleton_created.h"

#include "tavin/log/entry.h"

namespace tavin::log {

void log_singleton_created(const Text& owner, const char* class_name) {
    Entry(Severity::Debug).write(prefix_message(owner, format(Text::format("%s singleton created."), class_name)));
}

} // namespace tavin::log
