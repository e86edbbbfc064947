#pragma once
// tavin::msg::System_coordinate: the store of one branch of coordinate
// combiners: for each coordinate type the latest coordinate that a message
// passing any combiner of the branch carried with SystemCoordinate set.
// Coordinates never age: a message is tagged with the last one seen,
// however old, until the store is cleared.
//
// Thread-safe. Lock order: a message's holder before the store; the store
// never waits for a message lock while it holds its own.

#include <cstdint>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "tavin/core/reader_writer_safe.h"
#include "tavin/pb/container/v1/coordinates/Coordinate.pb.h"

namespace tavin::pb::container::v1 {
class BaseType;
}

namespace tavin::msg {

class System_coordinate {
public:
    using Coordinate = pb::container::v1::coordinates::Coordinate;

    // Stores the envelope's own system coordinates (the last of a type
    // wins), then appends to it, under its writer lock, a copy of every
    // stored coordinate of a type it does not carry as a system coordinate.
    // The appended ones follow its own, in no defined order.
    void update(Reader_writer_safe<pb::container::v1::BaseType>& envelope);
    // Each coordinate, in order, replaces the stored one of its type.
    void store(const std::vector<Coordinate>& coordinates);
    void clear();

    // A copy of the stored coordinates, in no defined order.
    std::vector<Coordinate> snapshot() const;

private:
    mutable std::shared_mutex coordinates_mutex_;  // guards coordinates_
    std::unordered_map<std::int32_t, Coordinate> coordinates_;
};

} // namespace tavin::msg
