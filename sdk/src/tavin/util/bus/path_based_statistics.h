#pragma once
// tavin::util::bus::Path_based_statistics: one statistics window of a bus:
// the tick time it was opened at, the tick time it was closed at (absent
// while it is open) and the counters of every path that carried a message
// in it. A path is the pair (sender node id, receiver node id).
//
// A window lives in a shared pointer. Its computer fills it when it closes
// and never changes it afterwards, so a reader holding the pointer needs no
// lock.

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include <boost/container_hash/hash.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace tavin::util::bus {

template <typename Path_element, typename Path_statistics>
struct Path_based_statistics {
    using Path_element_type = Path_element;
    using Path_statistics_type = Path_statistics;
    // (sender node id, receiver node id)
    using Path = std::pair<Path_element, Path_element>;
    using Path_map = std::unordered_map<Path, Path_statistics, boost::hash<Path>>;

    boost::posix_time::ptime start;
    std::optional<boost::posix_time::ptime> end;
    Path_map paths;
};

// A new open window that starts at the given tick time.
template <typename Statistics>
std::shared_ptr<Statistics> make_path_statistics(const boost::posix_time::ptime& start) {
    auto window = std::make_shared<Statistics>();
    window->start = start;
    return window;
}

} // namespace tavin::util::bus
