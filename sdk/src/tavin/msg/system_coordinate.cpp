/*
 * Remembers the latest system coordinate of each type and adds the remembered ones to messages
 * that lack them. update first collects the envelope's own system coordinates, then stores them,
 * then appends the missing types. The map is guarded by a shared mutex, so several updates can
 * append at the same time while store and clear need it alone.
 */
#include "tavin/msg/system_coordinate.h"

#include <algorithm>
#include <mutex>

#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::msg {

void System_coordinate::update(Reader_writer_safe<pb::container::v1::BaseType>& envelope) {
    std::vector<Coordinate> own;
    {
        // This lock has to end with the block: holding it while asking for the writer below would
        // block the thread on itself.
        const auto reader = envelope.read();
        for (const auto& coordinate : reader->coordinates())
            if (coordinate.has_systemcoordinate() && coordinate.systemcoordinate()) own.push_back(coordinate);
    }
    // Messages without system coordinates skip the exclusive lock.
    if (!own.empty()) store(own);
    const auto carried = [&own](std::int32_t type) {
        return std::any_of(own.begin(), own.end(), [type](const Coordinate& c) { return c.mytype() == type; });
    };
    const auto writer = envelope.write();
    std::shared_lock lock(coordinates_mutex_);
    for (const auto& [type, coordinate] : coordinates_)
        if (!carried(type)) *writer->add_coordinates() = coordinate;
}

void System_coordinate::store(const std::vector<Coordinate>& coordinates) {
    std::unique_lock lock(coordinates_mutex_);
    for (const auto& coordinate : coordinates) coordinates_[coordinate.mytype()] = coordinate;
}

void System_coordinate::clear() {
    std::unique_lock lock(coordinates_mutex_);
    coordinates_.clear();
}

std::vector<System_coordinate::Coordinate> System_coordinate::snapshot() const {
    std::shared_lock lock(coordinates_mutex_);
    std::vector<Coordinate> copy;
    copy.reserve(coordinates_.size());
    for (const auto& [type, coordinate] : coordinates_) copy.push_back(coordinate);
    return copy;
}

} // namespace tavin::msg
