#pragma once
// tavin::tsfc::Transformer_group: the transformers between one source's
// data and the source, first to last.

#include <memory>
#include <vector>

#include "tavin/tsf/transformer.h"

namespace tavin::tsfc {

using Transformer_group = std::vector<std::shared_ptr<tsf::Transformer>>;

} // namespace tavin::tsfc
