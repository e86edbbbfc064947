#include "tavin/contracts/forward_historian_pipe_flow_model.h"

#include "tavin/log/entry.h"

namespace tavin::contracts {

Reentrant_historian_call::Reentrant_historian_call()
    : Exception("tavin::contracts",
                Text::format("A receiver of a historian pipe must not send on, connect to or install a receiver on "
                             "that pipe from inside its receive call."))
{
}

namespace detail {

void report_reentrant_historian_call() {
    // The receiver's signal drops standard exceptions, so the log line is
    // what makes the misuse visible.
    Reentrant_historian_call error;
    log::Entry(log::Severity::Error).write(Text(error.what()));
    throw error;
}

} // namespace detail

} // namespace tavin::contracts
