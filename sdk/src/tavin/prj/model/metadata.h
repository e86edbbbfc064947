#pragma once
// The descriptive records of projection nodes and the setup's version.

#include <cstdint>
#include <string>

namespace tavin::prj::model {

struct Metadata {
    std::string name;
    std::string description;
    bool operator==(const Metadata&) const = default;
};

struct Setup_metadata {
    std::string name;
    std::string description;
    std::int64_t date = 0; // seconds since 1970-01-01 UTC
    bool operator==(const Setup_metadata&) const = default;
};

struct Version {
    std::uint32_t major_version = 1;
    std::uint32_t minor_version = 0;
    std::uint32_t update_version = 0;
    bool operator==(const Version&) const = default;
};

} // namespace tavin::prj::model
