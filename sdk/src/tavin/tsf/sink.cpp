#include "tavin/tsf/sink.h"

namespace tavin::tsf {

Sink::~Sink() = default;

} // namespace tavin::tsf
