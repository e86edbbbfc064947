#pragma once
// tavin::cmp::msg::Inverter_component: negates the int32, int64, double and
// float values of every sensor exactly, each in its own type. The integer
// minimum, which has no negation, becomes the maximum. Unsigned and text
// values are left as they are.

#include "tavin/cmp/msg/built_in_component.h"
#include "tavin/cmp/msg/copy_transform_component.h"

namespace tavin::cmp::msg {

class Inverter_component : public Built_in_component<Inverter_component, Copy_transform_component> {
public:
    Inverter_component();

    static Component_info make_component_info();

    static const std::string& input_pipe_id();  // "input"

protected:
    bool transform(Base_type& base_type) const override;
};

} // namespace tavin::cmp::msg
