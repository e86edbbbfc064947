#pragma once
// tavin::msg::container::v1::Recording_location_reader_inserter: a time
// buffer inserter that reads its messages from a recording location. How
// much it reads per call is the derived class's choice.
//
// One thread at a time.

#include <filesystem>
#include <optional>

#include "tavin/cntr/time_buffer_inserter.h"
#include "tavin/msg/container/v1/recording_location_reader.h"

namespace tavin::msg::container::v1 {

class Recording_location_reader_inserter : public cntr::Base_type_time_buffer_inserter {
public:
    Recording_location_reader_inserter(std::filesystem::path root, std::optional<std::filesystem::path> subdirectory,
                                       std::filesystem::path stem)
        : reader_(std::move(root), std::move(subdirectory), std::move(stem)) {}

    Recording_location_reader& reader() noexcept { return reader_; }

protected:
    Recording_location_reader reader_;
};

} // namespace tavin::msg::container::v1
