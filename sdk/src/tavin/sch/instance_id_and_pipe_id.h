#pragma once
// The key of a node on a scheduler engine's back bus: the instance id of a
// component and one of its pipe ids, or the name of a scheduler pipe and
// the empty text.

#include <cstddef>
#include <functional>
#include <string>

#include <boost/container_hash/hash.hpp>

namespace tavin::sch {

struct Instance_id_and_pipe_id {
    std::string instance_id;
    std::string pipe_id;

    friend bool operator==(const Instance_id_and_pipe_id&, const Instance_id_and_pipe_id&) = default;
};

// Combines the hashes of the instance id and then the pipe id.
inline std::size_t hash_value(const Instance_id_and_pipe_id& key) {
    std::size_t seed = 0;
    boost::hash_combine(seed, key.instance_id);
    boost::hash_combine(seed, key.pipe_id);
    return seed;
}

} // namespace tavin::sch

template <>
struct std::hash<tavin::sch::Instance_id_and_pipe_id> {
    std::size_t operator()(const tavin::sch::Instance_id_and_pipe_id& key) const {
        return tavin::sch::hash_value(key);
    }
};
