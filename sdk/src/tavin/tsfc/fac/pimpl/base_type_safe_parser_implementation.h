#pragma once
// tavin::tsfc::fac::pimpl::Base_type_safe_parser_implementation: describes a
// base-type message as its input tree: "transport" 0, the geographic groups
// of its own coordinates, one "data" element per part that has both a buffer
// and metadata (with at most one format, when the codec description allows
// one), and the unit of every sensor. Parts that do not qualify are skipped
// silently.
//
// No state; any number of threads may share one parser.

#include <cstddef>

#include "tavin/tsf/base_type_safe_parser.h"

namespace tavin::pb::container::v1::data {
class Metadata;
}

namespace tavin::tsfc::fac::pimpl {

class Base_type_safe_parser_implementation : public tsf::Base_type_safe_parser {
public:
    tsf::Description_tree parse(const Base_type_safe& message) const override;
    std::vector<std::set<std::string>> get_stream_indices(const Base_type_safe& message) const override;
};

// Writes "data.<position>.formats.0" from the metadata when its codec names
// a media codec with a codec id (and, for video, a width and a height; for
// the raw Rozarid codec, its own properties); says whether it wrote it.
bool put_media_format(std::size_t position, const pb::container::v1::data::Metadata& metadata,
                      tsf::Description_tree& tree);

} // namespace tavin::tsfc::fac::pimpl
