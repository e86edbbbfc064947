#pragma once
// tavin::cmp::msg::Source_id_renamer_component: gives every passing
// base-type message the configured SourceId (also an empty one) and sends
// the changed copy on "output". Its first-use line is written once per
// process, by whichever renamer gets there first.
//
// Concurrent: processing only reads the source id.

#include <string>

#include "tavin/cmp/msg/built_in_component.h"
#include "tavin/cmp/msg/copy_transform_component.h"

namespace tavin::cmp::msg {

class Source_id_renamer_component
    : public Built_in_component<Source_id_renamer_component, Copy_transform_component> {
public:
    Source_id_renamer_component();

    static Component_info make_component_info();

    static const std::string& input_pipe_id();       // "input"
    static const std::string& source_id_property_id();  // "source-id-property"

protected:
    bool do_initialize(const Initialization_context& context) override;
    bool transform(Base_type& base_type) const override;
    // Once per process, not per start.
    void note_first_use() override;

private:
    std::string source_id_;
};

} // namespace tavin::cmp::msg
