#pragma once
// tavin::cmp::msg::Built_in_component: what every built-in component class
// repeats around its description: one static Component_info, built on first
// use (thread-safe) from the class's own `make_component_info`, returned by
// the static `component_info` (what the registration table asks for) and by
// `get_component_info`.
//
//   class Toggle : public Built_in_component<Toggle> {
//   public:
//       static Component_info make_component_info();
//       ...
//   };

#include "tavin/cmp/component_info.h"
#include "tavin/cmp/other_component.h"

namespace tavin::cmp::msg {

template <typename Derived, typename Base = Other_component>
class Built_in_component : public Base {
public:
    static const Component_info& component_info() {
        static const Component_info info = Derived::make_component_info();
        return info;
    }
    const Component_info& get_component_info() const override { return component_info(); }

protected:
    using Base::Base;
};

} // namespace tavin::cmp::msg
