#pragma once
// tavin::cmp::msg::Not_component: the logical negation of double sensor
// values: above zero becomes 0.0, anything else (NaN included) 1.0. Only
// sensors that declare DOUBLE data are touched.

#include "tavin/cmp/msg/built_in_component.h"
#include "tavin/cmp/msg/copy_transform_component.h"

namespace tavin::cmp::msg {

class Not_component : public Built_in_component<Not_component, Copy_transform_component> {
public:
    Not_component();

    static Component_info make_component_info();

    static const std::string& input_pipe_id();  // "control"

protected:
    bool transform(Base_type& base_type) const override;
};

} // namespace tavin::cmp::msg
