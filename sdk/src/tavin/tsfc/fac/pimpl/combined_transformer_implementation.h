#pragma once
// tavin::tsfc::fac::pimpl::Combined_transformer_implementation: a combined
// transformer over a transformer group.

#include <memory>

#include "tavin/tsfc/combined_transformer.h"
#include "tavin/tsfc/transformer_group.h"

namespace tavin::tsfc::fac::pimpl {

class Combined_transformer_implementation : public Combined_transformer {
public:
    // A null group counts as an empty one.
    explicit Combined_transformer_implementation(std::shared_ptr<Transformer_group> group)
        : group_(std::move(group)) {}

    tsf::Description_tree get_output_tree() const override;
    void process(const std::shared_ptr<const tsf::Data>& data) override;

    const std::shared_ptr<Transformer_group>& group() const noexcept { return group_; }

private:
    std::shared_ptr<Transformer_group> group_;
};

} // namespace tavin::tsfc::fac::pimpl
