#pragma once
// tavin::cmp::msg::Ptz_button_mapper: rebinds the buttons of PTZ commands.
// Every pressed-button key found in the "Button Maps" (exact, case-
// sensitive; of repeated keys the last entry wins) is replaced by its
// mapped key, each once; every message leaves as a changed copy on
// "output".
//
// Concurrent: processing only reads the key table.

#include <map>
#include <string>
#include <vector>

#include "tavin/cmp/key_value.h"
#include "tavin/cmp/msg/built_in_component.h"
#include "tavin/cmp/msg/copy_transform_component.h"

namespace tavin::cmp::msg {

class Ptz_button_mapper : public Built_in_component<Ptz_button_mapper, Copy_transform_component> {
public:
    Ptz_button_mapper();

    static Component_info make_component_info();

    static const std::string& input_pipe_id();   // "input"
    static const std::string& key_values_id();   // "key_values"

protected:
    bool do_initialize(const Initialization_context& context) override;
    // True when a key was mapped.
    bool transform(Base_type& base_type) const override;

private:
    std::map<std::string, std::string> key_table_;
};

} // namespace tavin::cmp::msg
