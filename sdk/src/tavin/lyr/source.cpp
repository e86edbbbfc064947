/*
 * Answers the tsf::Source getters from the stored query and configuration, by references that last
 * as long as the source and show later changes made through query().
 */
#include "tavin/lyr/source.h"

#include <utility>

namespace tavin::lyr {

Source::Source(Resource_query query, boost::property_tree::ptree configuration)
    : query_(std::move(query)), configuration_(std::move(configuration)) {}

Source::~Source() = default;

const std::string& Source::get_name() const { return query_.name(); }

const boost::property_tree::ptree& Source::get_configuration() const { return configuration_; }

const std::set<std::string>& Source::get_requested_streams() const { return query_.requested_entry().streams; }

} // namespace tavin::lyr
