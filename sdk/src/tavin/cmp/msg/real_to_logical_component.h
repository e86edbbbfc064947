#pragma once
// tavin::cmp::msg::Real_to_logical_component: compares the numeric values
// of each sensor with a threshold and writes 1.0 (strictly above) or 0.0 as
// doubles. A converted sensor becomes DOUBLE with Normalized units; text
// and undeclared sensors are left as they are.

#include "tavin/cmp/msg/built_in_component.h"
#include "tavin/cmp/msg/copy_transform_component.h"

namespace tavin::cmp::msg {

class Real_to_logical_component : public Built_in_component<Real_to_logical_component, Copy_transform_component> {
public:
    Real_to_logical_component();

    static Component_info make_component_info();

    static const std::string& input_pipe_id();  // "input"
    static const std::string& threshold_id();   // "threshold_id"

protected:
    bool do_initialize(const Initialization_context& context) override;
    bool transform(Base_type& base_type) const override;

private:
    double threshold_ = 0.5;
};

} // namespace tavin::cmp::msg
