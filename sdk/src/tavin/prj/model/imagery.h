#pragma once
// tavin::prj::model::Imagery: where a camera's (or a map's) picture comes
// from: an external URI or bytes embedded in the setup.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/variant.hpp>

#include "tavin/prj/model/uid.h"

namespace tavin::prj::model {

namespace imagery {

struct Extern {
    std::string uri;
    bool operator==(const Extern&) const = default;
};

struct Embedded {
    std::string type;
    std::vector<std::uint8_t> data;
    bool operator==(const Embedded&) const = default;
};

} // namespace imagery

class Imagery {
public:
    using Content = boost::variant<imagery::Extern, imagery::Embedded>;

    Uid uid = generate_uid();
    Content content = imagery::Extern{};
};

} // namespace tavin::prj::model
