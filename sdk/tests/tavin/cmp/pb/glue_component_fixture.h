#pragma once
// A component with one property of each kind the pipeline glue treats
// apart, registered in the process component manager while the fixture
// lives.

#include <memory>

#include <gtest/gtest.h>

#include "tavin/cmp/component_manager.h"
#include "tavin/cmp/other_component.h"

namespace tavin::cmp::test {

// Properties after the common ones: "enabled" (boolean, true), "mode"
// (choice of "a", "b", "c"; "b"), "password" (secret), "stream_index"
// (text "1"), "ids" (collection of integers 1, 2, 3 in 0..10).
class Glue_component : public Other_component {
public:
    Glue_component();
    static const Component_info& component_info();
    const Component_info& get_component_info() const override { return component_info(); }
};

class GlueTest : public ::testing::Test {
protected:
    GlueTest();
    std::shared_ptr<Component_manager> manager = Component_manager::get_instance();
};

} // namespace tavin::cmp::test
