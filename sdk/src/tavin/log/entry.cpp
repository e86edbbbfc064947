/*
 * Sends an entry's severity, multiplicity and text to the process logger, and reduces an exception
 * to its prefixed what() text.
 */
#include "tavin/log/entry.h"

#include "tavin/log/logger.h"

namespace tavin::log {

void Entry::write(const Text& text) const {
    if (!enabled) return;
    Logger::instance()->log(severity, multiplicity, text);
}

void write_exception(const Entry& entry, const std::exception& exception) {
    entry.write(prefix_message(Text::format("Exception"), Text(exception.what())));
}

} // namespace tavin::log
