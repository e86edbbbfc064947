#include "tavin/tsf/source.h"

namespace tavin::tsf {

Source::~Source() = default;

} // namespace tavin::tsf
