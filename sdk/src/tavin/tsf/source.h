#pragma once
// tavin::tsf::Source: the consumer side of a presentation as the transformer
// framework sees it: a sink with a name, the description tree of the data it
// accepts and the stream names it asks for. A transformer delivers its
// output to the source's receive_data.

#include <set>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

#include "tavin/tsf/sink.h"

namespace tavin::tsf {

class Source : public Sink {
public:
    using Sink::Sink;
    ~Source() override;

    virtual const std::string& get_name() const = 0;
    // The description tree of the data the source accepts; matched against
    // what each transformer kind would output.
    virtual const boost::property_tree::ptree& get_configuration() const = 0;
    virtual const std::set<std::string>& get_requested_streams() const = 0;
};

} // namespace tavin::tsf
