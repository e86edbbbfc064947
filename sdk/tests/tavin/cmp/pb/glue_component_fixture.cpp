/*
 * Defines a test component whose constructor adds five properties of different shapes, and a test
 * fixture that registers the component's class with the component manager. The manager gets the
 * static description together with a factory, so the class can be described before an instance
 * exists, while the properties come into being with each instance.
 */
#include "glue_component_fixture.h"

#include "tavin/auth/secret.h"
#include "tavin/cmp/property.h"

namespace tavin::cmp::test {

Glue_component::Glue_component() {
    add_shared_property("enabled", std::make_shared<Property>(Text("Enabled"), Text("On or off."), Property_value(true),
                                                              Property_range(), Property_id_set()));
    Property_value_list modes;
    modes.add(std::string("a"), Text("A"), Text("First."));
    modes.add(std::string("b"), Text("B"), Text("Second."));
    modes.add(std::string("c"), Text("C"), Text("Third."));
    // The default "b" is the second choice, so code that fell back to the first entry would show
    // up as "a".
    add_shared_property("mode", std::make_shared<Property>(Text("Mode"), Text("How."), Property_value(std::string("b")),
                                                           modes, Property_id_set{"enabled"}));
    add_shared_property("password",
                        std::make_shared<Property>(Text("Password"), Text("Access code."),
                                                   Property_value(auth::Secret("hunter2")), Property_range(),
                                                   Property_id_set()));
    add_shared_property("stream_index",
                        std::make_shared<Property>(Text("Stream Index"), Text("Streams."),
                                                   Property_value(std::string("1")), Property_range(),
                                                   Property_id_set()));
    // Bounds and defaults are all std::int32_t, the type the tests also use when they set new
    // values.
    add_shared_property(
        "ids", std::make_shared<Property>(
                   Text("Ids"), Text("Numbers."), Property_multiplicity::collection, 1,
                   Property_range(Property_value(std::int32_t(0)), Property_value(std::int32_t(10)),
                                  Property_value(std::int32_t(1))),
                   Property_id_set(),
                   Property_values{Property_value(std::int32_t(1)), Property_value(std::int32_t(2)),
                                   Property_value(std::int32_t(3))}));
}

const Component_info& Glue_component::component_info() {
    // Built on the first call and shared by all instances, so the returned reference doesn't
    // depend on a component's lifetime.
    static const Component_info info("tavin::cmp::test::Glue_component",
                                     {{"input", Pipe_info({"any"}, Text("Input"), Text("Anything."))}}, {},
                                     Processing_mode::Concurrent, Text("Glue"), Text("For tests."),
                                     {get_control_keyword()}, "<svg/>");
    return info;
}

GlueTest::GlueTest() {
    // The factory captures nothing, so it doesn't depend on the fixture object, and each call
    // makes a new component.
    manager->register_built_in_component(Glue_component::component_info(),
                                         [] { return std::make_shared<Glue_component>(); });
}

} // namespace tavin::cmp::test
