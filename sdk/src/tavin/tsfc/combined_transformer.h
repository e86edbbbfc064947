#pragma once
// tavin::tsfc::Combined_transformer: the transformers chosen for one
// presented source, seen as one: its output tree is that of the last, and
// data handed to it goes to the first, which delivers to the source. No
// lock of its own; process runs on the caller's thread.

#include <memory>

#include "tavin/tsf/data_description_tree.h"

namespace tavin::tsf {
class Data;
}

namespace tavin::tsfc {

class Combined_transformer {
public:
    virtual ~Combined_transformer();

    // The last transformer's output tree; empty without transformers.
    virtual tsf::Description_tree get_output_tree() const = 0;
    // Hands the data to the first transformer; drops it without one. The
    // caller may refill the same Data for a later message once nobody holds
    // a shared reference to it: what keeps it keeps such a reference.
    virtual void process(const std::shared_ptr<const tsf::Data>& data) = 0;
};

} // namespace tavin::tsfc
