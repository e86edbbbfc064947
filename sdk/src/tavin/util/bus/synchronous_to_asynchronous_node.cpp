/*
 * Writes a single Warning entry for each answer a node drops, putting the caller's reason into the
 * text.
 */
#include "tavin/util/bus/synchronous_to_asynchronous_node.h"

#include "tavin/log/entry.h"

namespace tavin::util::bus::detail {

void warn_dropped_answer(const std::string& reason) {
    log::Entry(log::Severity::Warning)
        .write(format(Text::format("tavin::util::bus::Synchronous_to_asynchronous_node::receive: %s."), reason));
}

} // namespace tavin::util::bus::detail
