/*
 * Builds factory registries from lists of fake extensions and checks what they create and log.
 * Working extensions contribute their objects in list order, while one that only claims a
 * capability or returns a null factory is left out with an error entry. The log is captured around
 * both construction and use of a registry.
 */
#include "tavin/xtn/discoverer_factory_registry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_extension_fixture.h"
#include "support/log_capture.h"
#include "tavin/xtn/runnable_factory_registry.h"
#include "tavin/xtn/transformer_factory_registry.h"

namespace tavin::xtn {
namespace {

std::vector<std::string> ids(const std::vector<std::shared_ptr<res::Discoverer>>& discoverers) {
    std::vector<std::string> result;
    for (const auto& discoverer : discoverers) result.push_back(discoverer->id());
    return result;
}

TEST(DiscovererFactoryRegistry, DiscoverersComeInFactoryOrder) {
    // "b" is given no discoverer names and adds nothing, yet "c" still follows "a".
    Discoverer_factory_registry registry({test::make_working_extension("a", {"a0", "a1"}),
                                          test::make_working_extension("b"),
                                          test::make_working_extension("c", {"c0"})});
    EXPECT_EQ(ids(registry.create_discoverers()), (std::vector<std::string>{"a0", "a1", "c0"}));
    // New objects every time.
    EXPECT_NE(registry.create_discoverers().front(), registry.create_discoverers().front());
}

// Each registry takes only the usable factories and names the others.
TEST(FactoryRegistries, SkipAndLogExtensionsWithoutAUsableFactory) {
    // One extension of each unusable sort comes before the working one, so a registry that gave up
    // at the first failure would come out empty.
    const Extension_list extensions{boost::make_shared<test::Claiming_extension>("claims"),
                                    boost::make_shared<test::Fake_extension>("nulls"), nullptr,
                                    test::make_working_extension("works", {"w0"})};
    struct Case {
        std::string kind;
        // Each function constructs its registry when called, not when the table is built, so what
        // the constructor logs falls within the capture below.
        std::function<std::size_t()> build;
    } cases[] = {
        {"runnable",
         [&] {
             return Runnable_factory_registry(extensions).create_runnables([](const auto&) { return true; }).size();
         }},
        {"discoverer", [&] { return Discoverer_factory_registry(extensions).create_discoverers().size(); }},
        {"transformer", [&] { return Transformer_factory_registry(extensions).get_factories().size(); }},
    };
    // In the order of the cases; all of these come from the extension "works".
    const std::vector<std::size_t> usable{2, 1, 1};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.kind);
        tavin::test::Log_capture capture;
        EXPECT_EQ(c.build(), usable[i]);
        // The list is compared as a whole: exactly two entries in extension order, so the null
        // pointer in the list is skipped silently.
        EXPECT_EQ(capture.records(),
                  (std::vector<tavin::test::Log_capture::Record>{
                      {log::Severity::Error, "Unable to get " + c.kind + " factory from extension 'claims'."},
                      {log::Severity::Error, "Unable to get valid " + c.kind + " factory from extension 'nulls'."}}));
    }
}

} // namespace
} // namespace tavin::xtn
