/*
 * Checks that a source answers for its name and streams from its query and hands back the
 * configuration tree it was built with.
 */
#include "tavin/lyr/source.h"

#include <gtest/gtest.h>

#include "support/tree_leaves.h"

namespace tavin::lyr {
namespace {

// Gives the two callbacks empty bodies so that a source can be created; the test never calls them.
class Test_source : public Source {
public:
    using Source::Source;
    void receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>&) override {}
    void on_transformation_selected() override {}
};

TEST(Source, AnswersFromItsQueryAndConfiguration) {
    const Test_source named(Resource_query("?sink=output&name=Video&streams=1,0"),
                            test::make_tree({{"transport", "{1,2}"}}));
    EXPECT_EQ(named.get_name(), "Video");
    EXPECT_EQ(named.get_requested_streams(), (std::set<std::string>{"0", "1"}));
    EXPECT_EQ(test::leaves_of(named.get_configuration()), (test::Leaves{{"transport", "{1,2}"}}));
    EXPECT_TRUE(named.transformation_output_tree().empty());
    // Not the same as get_name(): this one stays empty although the query has a name.
    EXPECT_EQ(named.name(), "");

    const Test_source unnamed(Resource_query("?sink=output"), {});
    EXPECT_EQ(unnamed.get_name(), "?sink=output");
    EXPECT_TRUE(unnamed.get_requested_streams().empty());
}

} // namespace
} // namespace tavin::lyr
