#pragma once
// tavin::lyr::msg::sys::run_setup_attempts: the set-up of the system layers
// (both generations, client and server role). The attempts of a set-up: an attempt makes the nodes whose
// prerequisites exist and says whether all are made; attempts repeat until
// one says so, at most `limit` times. The runnables of every attempt are
// kept. A set-up still missing nodes after the last attempt logs an Error
// naming them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavin::run {
class Runnable;
}

namespace tavin::lyr::msg::sys {

using Runnables = std::vector<std::shared_ptr<run::Runnable>>;

struct Setup_result {
    Runnables runnables;
    int attempts = 0;
    bool all_made = false;
};

// `attempt` appends to the runnables and returns whether every node is
// made; `missing` names the nodes still missing. Exceptions of an attempt
// reach the caller.
Setup_result run_setup_attempts(const std::string& role, const std::function<bool(Runnables&)>& attempt,
                                const std::function<std::vector<std::string>()>& missing, int limit = 3);

} // namespace tavin::lyr::msg::sys
