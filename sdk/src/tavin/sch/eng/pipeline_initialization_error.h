#pragma once
// Thrown by an engine's constructor when a component fails to initialise
// and its start-failure handling asks to abort setting the pipeline.

#include "tavin/core/exception.h"

namespace tavin::sch::eng {

class Pipeline_initialization_error : public Exception {
public:
    Pipeline_initialization_error()
        : Exception("tavin::sch::eng", Text::format("Unable to initialize the pipeline.")) {}
};

} // namespace tavin::sch::eng
