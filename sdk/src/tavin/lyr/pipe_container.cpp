/*
 * Pairs the pipes of two containers by name and connects or disconnects them in the directions
 * their modes select. Both operations go through `walk`, which picks receiver and source and
 * collects the names where something changed. A disconnect needs the mode used for the connect, or
 * it may ask other receivers.
 */
#include "tavin/lyr/pipe_container.h"

#include <utility>

namespace tavin::lyr {

namespace {
constexpr std::int32_t both_ways = 2;
}

Pipe_container::Pipe_container(std::string name) : name_(std::move(name)) {}

Pipe_container::~Pipe_container() = default;

void Pipe_container::add_entry(const std::string& pipe_name, std::shared_ptr<contracts::Pipe> pipe,
                               std::int32_t mode) {
    entries_.emplace(pipe_name, Entry{std::move(pipe), mode});
}

// Calls `action(receiving pipe, source pipe)` for every direction the modes
// select; `action` answers whether it changed something for that pipe name.
template <typename Action>
std::set<std::string> Pipe_container::walk(Pipe_container& other, std::int32_t mode, Action action) {
    std::set<std::string> result;
    for (auto& [pipe_name, own] : entries_) {
        // Duplicates pair up fully: two own entries and three peers of one name give six pairs.
        const auto [first, last] = other.entries_.equal_range(pipe_name);
        for (auto it = first; it != last; ++it) {
            const Entry& peer = it->second;
            const bool both = mode == both_ways || own.mode == both_ways || peer.mode == both_ways;
            bool changed = false;
            // With call mode 0, an own entry of mode 0 feeds its peer and one of mode 1 receives;
            // the peer's mode matters only when it is 2.
            if (!both && mode == own.mode) {
                changed = action(*peer.pipe, *own.pipe);
            } else {
                changed = action(*own.pipe, *peer.pipe);
                // The action stands left of `||` so the second direction runs even if the first
                // changed something.
                if (both) changed = action(*peer.pipe, *own.pipe) || changed;
            }
            if (changed) result.insert(pipe_name);
        }
    }
    return result;
}

std::set<std::string> Pipe_container::connect(Pipe_container& other, const contracts::Connection_names& names,
                                              std::int32_t mode) {
    return walk(other, mode, [&names](contracts::Pipe& receiver, contracts::Pipe& source) {
        return receiver.connect(source, names);
    });
}

std::set<std::string> Pipe_container::disconnect(Pipe_container& other, const contracts::Connection_names& names,
                                                 std::int32_t mode) {
    return walk(other, mode, [&names](contracts::Pipe& receiver, contracts::Pipe&) {
        return receiver.disconnect(names) != 0;
    });
}

} // namespace tavin::lyr
