#pragma once
// tavin::cmp::msg::Branch_registry: the process-wide map from a branch
// number to the coordinate store that all coordinate combiners of that
// branch share, in any pipeline. Stores are made at the first start of a
// combiner of their branch and live until the process ends.
//
// Thread-safe: a shared mutex guards the map; starts write it while other
// combiners read it.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_map>

namespace tavin::msg {
class System_coordinate;
}

namespace tavin::cmp::msg {

class Branch_registry {
public:
    // Empties the branch's store, making it when there is none; returns it.
    std::shared_ptr<tavin::msg::System_coordinate> start(std::uint32_t branch);
    // The branch's store; null when no combiner of the branch has started.
    std::shared_ptr<tavin::msg::System_coordinate> find(std::uint32_t branch) const;

private:
    mutable std::shared_mutex stores_mutex_;  // guards stores_
    std::unordered_map<std::uint32_t, std::shared_ptr<tavin::msg::System_coordinate>> stores_;
};

// The one registry of the process, made on first use.
Branch_registry& get_branch_registry();

} // namespace tavin::cmp::msg
