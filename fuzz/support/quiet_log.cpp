/*
 * Installs the log sink through a function-local static, so repeated calls add no second one.
 */
#include "support/quiet_log.h"

#include <iostream>
#include <memory>

#include "tavin/log/logger.h"

namespace tavin::fuzz {

void quiet_log() {
    static const std::shared_ptr<void> sink = log::add_stdout_sink(std::cerr, log::Severity::Fatal);
    (void)sink;
}

} // namespace tavin::fuzz
