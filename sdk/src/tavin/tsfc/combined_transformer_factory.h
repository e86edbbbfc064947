#pragma once
// tavin::tsfc::Combined_transformer_factory: makes, on the first data
// message of a presented source, the combined transformer that stands
// between the source's data and the source. One factory serves every
// presentation of the presentation layer; create may run on several
// delivering threads at once.

#include <memory>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

#include "tavin/core/base_type_safe.h"

namespace tavin::tsf {
class Source;
}

namespace tavin::tsfc {

class Combined_transformer;

class Combined_transformer_factory {
public:
    virtual ~Combined_transformer_factory();

    // The settings are the presentation settings (debug switches of the
    // choice); the owner name prefixes the log lines. Null when the
    // source's tree names no transport, or when no transformer kind fits.
    virtual std::shared_ptr<Combined_transformer> create(const boost::property_tree::ptree& settings,
                                                         const std::string& owner_name, const Base_type_safe& message,
                                                         const std::shared_ptr<tsf::Source>& source) = 0;
};

} // namespace tavin::tsfc
