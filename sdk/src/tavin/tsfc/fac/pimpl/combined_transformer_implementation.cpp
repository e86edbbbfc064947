/*
 * Describes output by the group's last member and feeds data to its first, passing nothing between
 * members itself; in a group of one they coincide.
 */
#include "tavin/tsfc/fac/pimpl/combined_transformer_implementation.h"

namespace tavin::tsfc::fac::pimpl {

tsf::Description_tree Combined_transformer_implementation::get_output_tree() const {
    if (!group_ || group_->empty()) return {};
    return group_->back()->get_output_tree();
}

void Combined_transformer_implementation::process(const std::shared_ptr<const tsf::Data>& data) {
    if (!group_ || group_->empty()) return;
    group_->front()->process(data);
}

} // namespace tavin::tsfc::fac::pimpl
