/*
 * Checks how a combined transformer is built for a source from the transport its configuration
 * names, and how data then flows through it into that source. The fixture loads a test extension
 * before each test, and that extension supplies the transformer kinds. Adding the kinds leaves a
 * log line, which the tests count to see how often the factory asked for them. The two plain tests
 * at the end do without the fixture, and the first of them needs a moment at which nobody holds an
 * extension manager.
 */
#include "tavin/tsfc/fac/combined_transformer_factory_implementation.h"

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "support/fake_source.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_extensions.h"
#include "support/tree_leaves.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/core/exception.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/tsf/data.h"
#include "tavin/tsfc/combined_transformer.h"
#include "tavin/tsfc/fac/pimpl/base_type_safe_parser_implementation.h"
#include "tavin/tsfc/fac/pimpl/combined_transformer_implementation.h"
#include "tavin/xtn/extension_manager.h"
#include "tavin/xtn/extension_manager_singleton.h"

namespace tavin::tsfc::fac {
namespace {

using boost::property_tree::ptree;
using test::leaves_of;
using test::make_tree;

// Compared with whole log texts, so a change of wording in the extension makes the counts below
// come out as zero.
const char* const adds_kinds = "Test transformer factory adds its kinds";

Base_type_safe message() {
    auto message = std::make_shared<pb::container::v1::BaseType>();
    message->set_sourceid("camera");
    message->add_sensors();
    return std::make_shared<Base_type_holder>(message);
}

// The transport is the only setting in the tree, so it alone decides what the factory does with
// the source.
std::shared_ptr<test::Fake_source> source_with_transport(const std::string& transport) {
    return std::make_shared<test::Fake_source>("cam", make_tree({{"transport", transport}}));
}

// The process's extension manager, with the test extension loaded, for the
// life of the fixture; whatever the test made from it goes first.
class CombinedTransformerFactoryTest : public testing::Test {
protected:
    // The extension and its settings must be on disk before load_extensions runs. It is given the
    // parent directory, not the subdirectory that holds the extension.
    void SetUp() override {
        test::install_test_extension(dir_ / "one", "tavin_test_extension");
        test::write_extension_settings(dir_ / "one", R"({"enabled": true})");
        manager_ = xtn::Extension_manager_singleton::instance();
        manager_->load_extensions({{dir_.path()}, false});
    }

    test::Temp_dir dir_;
    // Members are destroyed in reverse order: the factory first, then this reference to the
    // manager, and last the directory the extension was loaded from.
    std::shared_ptr<xtn::Extension_manager> manager_;
    Combined_transformer_factory_implementation factory_;
};

TEST_F(CombinedTransformerFactoryTest, PassesDataThroughTheExtensionsTransformer) {
    const auto source = source_with_transport("{0,1}");
    const auto first = message();
    // The capture has to exist before create is called, because the list of transformers is logged
    // during that call.
    test::Log_capture capture;
    const auto combined = factory_.create(ptree(), "transducer", first, source);
    ASSERT_TRUE(combined);
    EXPECT_TRUE(test::logged(capture, log::Severity::Info,
                             "transducer: Transformer for source 'cam' contains the following transformers: "
                             "tavin::test::Test_transformer"));
    // The message given to create serves as the sample for the output tree, which must have the
    // same leaves as parsing that message directly.
    EXPECT_EQ(leaves_of(combined->get_output_tree()),
              leaves_of(pimpl::Base_type_safe_parser_implementation().parse(first)));

    // A second message, distinct from the sample, shows that process hands on what it is given.
    // The single received entry also shows that create sent nothing to the source.
    const auto next = message();
    combined->process(std::make_shared<const tsf::Data>(next, -1, std::string()));
    const auto received = source->received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]->base_type_safe(), next);
}

TEST_F(CombinedTransformerFactoryTest, GivesNullWhenNoKindFitsOrNoTransportIsNamed) {
    test::Log_capture capture;
    // A well-formed transport that no kind fits gives null, as does a source that names none,
    // whereas the malformed "{0,x}" throws.
    EXPECT_FALSE(factory_.create(ptree(), "transducer", message(), source_with_transport("5")));
    EXPECT_FALSE(factory_.create(ptree(), "transducer", message(), source_with_transport("*")));
    EXPECT_FALSE(factory_.create(ptree(), "transducer", message(), std::make_shared<test::Fake_source>("cam", ptree())));
    EXPECT_THROW(factory_.create(ptree(), "transducer", message(), source_with_transport("{0,x}")), std::exception);
    // The kinds were asked once, for the one source that names a transport.
    const auto texts = capture.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), adds_kinds), 1);
}

TEST_F(CombinedTransformerFactoryTest, FillsTheKindsOnceForSourcesAskingAtOnce) {
    test::Log_capture capture;
    // Sized before the threads start, so each thread writes to its own element and none of them
    // moves. The results are read only after every join.
    std::vector<std::shared_ptr<Combined_transformer>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] { result = factory_.create(ptree(), "transducer", message(), source_with_transport("0")); });
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_TRUE(result);
    const auto texts = capture.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), adds_kinds), 1);
}

TEST(CombinedTransformerFactory, NeedsLoadedExtensionsOnlyForSourcesWithATransport) {
    // The test means nothing if an earlier one still holds the manager, so it stops here in that
    // case.
    ASSERT_FALSE(xtn::Extension_manager_singleton::peek());
    Combined_transformer_factory_implementation factory;
    EXPECT_FALSE(factory.create(ptree(), "transducer", message(), std::make_shared<test::Fake_source>("cam", ptree())));
    EXPECT_FALSE(xtn::Extension_manager_singleton::peek());
    // The same transport "0" gives a transformer in the fixture's tests. Here no manager has
    // loaded extensions, so the factory throws instead of returning null.
    EXPECT_THROW(factory.create(ptree(), "transducer", message(), source_with_transport("0")), Invalid_pointer);
}

// An empty group is a valid state: the output tree is empty and process returns normally. A null
// message is refused earlier, when the Data is constructed.
TEST(CombinedTransformer, OverAnEmptyGroupDropsData) {
    pimpl::Combined_transformer_implementation combined(std::make_shared<Transformer_group>());
    EXPECT_TRUE(combined.get_output_tree().empty());
    combined.process(std::make_shared<const tsf::Data>(message(), -1, std::string()));
    EXPECT_THROW(tsf::Data(nullptr, -1, std::string()), Invalid_pointer);
}

} // namespace
} // namespace tavin::tsfc::fac
