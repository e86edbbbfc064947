#pragma once
// tavin::lyr::Sink: the application's way into a system: base-type data
// written into a sink enters the system's pipeline, through a local
// scheduler input pipe or over the network to a remote reader. A sink is
// made by a presentation transducer for an incoming catalogue entry and,
// once made, depends neither on the transducer nor on later catalogues.
//
// Thread-safe: several threads may deliver into one sink.

#include <memory>

#include "tavin/core/base_type_safe.h"

namespace tavin::lyr {

class Sink {
public:
    virtual ~Sink();

    // Hands the message on (into the pipeline, or to the network) in the
    // caller's thread; nothing is queued by the sink. The message is
    // shared, never copied, and read under its shared lock. An empty
    // pointer throws Invalid_pointer.
    virtual void deliver(const Base_type_safe& data) = 0;
};

} // namespace tavin::lyr
