#pragma once
// tavin::tsfc::fac::Combined_transformer_factory_implementation: builds a
// source's combined transformer from the transformer kinds that the loaded
// extensions offer (the extension manager's transformer factory registry,
// asked once per process), choosing with build_transformer_group and a new
// base-type parser per call. No state; thread-safe.

#include "tavin/tsfc/combined_transformer_factory.h"

namespace tavin::tsfc::fac {

class Combined_transformer_factory_implementation : public Combined_transformer_factory {
public:
    // Null at once, without asking the extensions, when the source's tree
    // names no "transport". Otherwise logs at Info "%s: Transformer for
    // source '%s' contains the following transformers: %s" on success.
    // Throws what get_transports throws for an unreadable "transport",
    // Invalid_pointer before the extensions were loaded, and whatever the
    // kinds' factories and build_transformer_group throw.
    std::shared_ptr<Combined_transformer> create(const boost::property_tree::ptree& settings,
                                                 const std::string& owner_name, const Base_type_safe& message,
                                                 const std::shared_ptr<tsf::Source>& source) override;
};

} // namespace tavin::tsfc::fac
