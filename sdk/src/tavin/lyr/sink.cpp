#include "tavin/lyr/sink.h"

namespace tavin::lyr {

Sink::~Sink() = default;

} // namespace tavin::lyr
