#pragma once
// tavin::tsf::Transformer_factory: made by an extension with the
// capability "transformer_factory"; contributes its kinds of data
// transformers to the process-wide list of transformer kinds.

#include <string>

#include "tavin/tsf/transformer_factory_entry.h"

namespace tavin::tsf {

class Transformer_factory {
public:
    virtual ~Transformer_factory();

    // The factory's own name, for the extension's use; the host does not
    // ask it.
    virtual std::string get_name() const = 0;
    // Appends this factory's kinds, in the order in which they are to be
    // tried. Called once under the list's mutex: it must not call back into
    // the transformer framework.
    virtual void add_entries(Transformer_factory_entries& entries) = 0;
};

} // namespace tavin::tsf
