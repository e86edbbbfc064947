/*
 * Forwards to Logger's own accessors, so both names share one slot and one logger.
 */
#include "tavin/log/logger_singleton.h"

#include "tavin/log/logger.h"

namespace tavin::log {

std::shared_ptr<Logger> Logger_singleton::instance() { return Logger::instance(); }

std::shared_ptr<Logger> Logger_singleton::peek() { return Logger::peek(); }

} // namespace tavin::log
