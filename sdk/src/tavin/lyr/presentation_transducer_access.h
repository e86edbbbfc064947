#pragma once
// tavin::lyr::Presentation_transducer_access: how the application's
// sources reach the presentation layer. A source asks for a presentation
// of a system's output (its resource query is matched against the output
// catalogue and data starts to flow to it), gives it back by source id,
// and asks for sinks into the system by the name of an incoming catalogue
// entry.
//
// Thread-safe.

#include <memory>
#include <string>

namespace tavin::lyr {

class Sink;
class Source;

class Presentation_transducer_access {
public:
    virtual ~Presentation_transducer_access();

    // A sink into the incoming catalogue entry named `identifier`; empty
    // when none can be made (the reason is logged).
    virtual std::shared_ptr<Sink> create_sink(const std::string& identifier) = 0;
    // Whether a presentation was made and connected for the source; its
    // query then carries the source id. The source is held weakly.
    virtual bool create_presentation(const std::shared_ptr<Source>& source) = 0;
    // Stops and forgets the presentation of that source id; an unknown id
    // does nothing.
    virtual void destroy_presentation(const std::string& source_id) = 0;
    // Whether an output catalogue is held.
    virtual bool is_output_catalog_available() const = 0;
};

} // namespace tavin::lyr
