#pragma once
// tavin::tsfc::fac::build_transformer_group: chooses the transformer for one
// source on its first message. The message is described as the input tree;
// each transformer kind, in registry order, says what it would output from
// it; the first kind whose output tree satisfies the source's configuration
// tree and whose transformer initialises is taken, and serves the source.
//
// Four settings under "class.tavin::tsf::Transformer_combiner" ("1" or
// "true" switch them on) log at Debug: "log-supported-tree",
// "log-input-tree", "log-output-tree" and "log-match".
//
// Runs on the caller's thread; the entries must not change meanwhile.

#include <memory>

#include <boost/property_tree/ptree_fwd.hpp>

#include "tavin/core/base_type_safe.h"
#include "tavin/tsf/transformer_factory_entry.h"
#include "tavin/tsfc/transformer_group.h"

namespace tavin::tsf {
class Base_type_safe_parser;
class Source;
} // namespace tavin::tsf

namespace tavin::tsfc::fac {

// A group of one transformer, or empty when there are no entries, no
// message, an empty configuration tree or an empty input tree, or when no
// kind matches and initialises. A kind whose create gives no transformer
// counts as not initialised. Catches nothing: an exception from the parser,
// the matcher, a kind or a transformer ends the build. A null parser or
// source throws Invalid_pointer.
std::shared_ptr<Transformer_group> build_transformer_group(
    const std::shared_ptr<tsf::Base_type_safe_parser>& parser, const boost::property_tree::ptree& settings,
    const tsf::Transformer_factory_entries& entries, const Base_type_safe& message,
    const std::shared_ptr<tsf::Source>& source);

} // namespace tavin::tsfc::fac
