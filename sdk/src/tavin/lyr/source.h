#pragma once
// tavin::lyr::Source: the base of every presentation source: the receiving
// end of one presentation, made for a resource query. It keeps its own copy
// of the query (the presentation layer names it and records the chosen
// catalogue entry in it), a configuration tree, and the output tree of the
// transformation the presentation selected for it.
//
// The presentation layer calls receive_data and on_transformation_selected
// on its delivery threads, never both at once for one source; it writes the
// query and the transformation output tree only before those calls.

#include <set>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "tavin/lyr/resource_query.h"
#include "tavin/tsf/source.h"

namespace tavin::lyr {

class Source : public tsf::Source {
public:
    // Copies both.
    Source(Resource_query query, boost::property_tree::ptree configuration);
    ~Source() override;

    // The query's display name.
    const std::string& get_name() const override;
    const boost::property_tree::ptree& get_configuration() const override;
    // The stream names of the query's requested entry.
    const std::set<std::string>& get_requested_streams() const override;

    // Called after the transformation output tree was written.
    virtual void on_transformation_selected() = 0;

    Resource_query& query() noexcept { return query_; }
    const Resource_query& query() const noexcept { return query_; }
    boost::property_tree::ptree& transformation_output_tree() noexcept { return transformation_output_tree_; }
    const boost::property_tree::ptree& transformation_output_tree() const noexcept {
        return transformation_output_tree_;
    }

private:
    Resource_query query_;
    boost::property_tree::ptree configuration_;
    boost::property_tree::ptree transformation_output_tree_;
};

} // namespace tavin::lyr
