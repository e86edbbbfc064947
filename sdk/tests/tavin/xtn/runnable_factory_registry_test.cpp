/*
 * Tests how the registry collects runnables from extension factories, keeps them between calls and
 * filters them with a predicate. The fixture's factory pointer is the very object the extension
 * hands out, so a test changes its fields between create_runnables calls and reads made and the
 * returned pointers to see what was kept, dropped or asked for again. The last test follows
 * ownership from a runnable back to its extension.
 */
#include "tavin/xtn/runnable_factory_registry.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_extension_fixture.h"
#include "support/log_capture.h"

namespace tavin::xtn {
namespace {

using test::Fake_runnable_factory;

const std::string null_runnable = "Unable to get valid extension runnable from factory.";

bool any(const Extension_runnable&) { return true; }

// Adds each comparison as 0 or 1; a record counts only at Error severity and with exactly this
// text.
long count_of(const tavin::test::Log_capture& capture, const std::string& text) {
    long n = 0;
    for (const auto& record : capture.records()) n += record.severity == log::Severity::Error && record.text == text;
    return n;
}

class RunnableFactoryRegistryTest : public testing::Test {
protected:
    boost::shared_ptr<test::Fake_extension> extension = test::make_working_extension("one");
    // Initialised from extension, which must therefore stay declared before it.
    std::shared_ptr<Fake_runnable_factory> factory = extension->runnables;
};

TEST_F(RunnableFactoryRegistryTest, MakesEachIndexOnceAndHandsOutTheSameObjects) {
    Runnable_factory_registry registry({extension});
    const auto first = registry.create_runnables(any);
    ASSERT_EQ(first.size(), 2u);

    factory->count = 3;
    const auto second = registry.create_runnables(any);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], first[0]);
    EXPECT_EQ(second[1], first[1]);
    // Two objects came from the first call and only index 2 from the second.
    EXPECT_EQ(factory->made, 3);

    // A shrunken count drops the slots beyond it; growing again makes them anew.
    factory->count = 1;
    EXPECT_EQ(registry.create_runnables(any), std::vector{first[0]});
    factory->count = 2;
    const auto third = registry.create_runnables(any);
    EXPECT_EQ(third[0], first[0]);
    // first still owns the old object for index 1, so a new one cannot reuse its address and the
    // comparison means something.
    EXPECT_NE(third[1], first[1]);
    EXPECT_EQ(factory->made, 4);
}

TEST_F(RunnableFactoryRegistryTest, NullIndexIsLoggedOnEveryCallAndAskedAgain) {
    tavin::test::Log_capture capture;
    Runnable_factory_registry registry({extension});
    factory->count = 3;
    factory->null_indexes = {1};
    EXPECT_EQ(registry.create_runnables(any).size(), 2u);
    EXPECT_EQ(registry.create_runnables(any).size(), 2u);
    EXPECT_EQ(count_of(capture, null_runnable), 2);

    factory->null_indexes.clear();
    EXPECT_EQ(registry.create_runnables(any).size(), 3u);
    EXPECT_EQ(count_of(capture, null_runnable), 2);
    // The first call asks for 0, 1 and 2, the second and third only for the missing 1: 3 + 1 + 1 =
    // 5.
    EXPECT_EQ(factory->made, 5);
}

TEST_F(RunnableFactoryRegistryTest, PredicateSelectsByExactServiceName) {
    Runnable_factory_registry registry({extension});
    // Index 0 serves "system_v2_service", index 1 "pipeline_service" and "rpc".
    const auto all = registry.create_runnables(any);
    struct Case {
        std::string service;
        std::vector<std::shared_ptr<Extension_runnable>> expected;
    } cases[] = {
        {"system_v2_service", {all[0]}},
        {"pipeline_service", {all[1]}},
        {"rpc", {all[1]}},
        {"RPC", {}},
        {"rpc ", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        // Expected pointers come from the earlier unfiltered call, so this also relies on the
        // registry returning kept objects. A change of case, a trailing space or an empty name
        // must match nothing.
        EXPECT_EQ(registry.create_runnables([&](const Extension_runnable& r) { return r.has_capability(c.service); }),
                  c.expected);
    }
}

TEST_F(RunnableFactoryRegistryTest, ExceptionOfAFactoryPassesThroughAndReleasesTheLock) {
    Runnable_factory_registry registry({extension});
    factory->throw_on_count = true;
    EXPECT_THROW(registry.create_runnables(any), std::runtime_error);
    factory->throw_on_count = false;
    // A lock left held by the throwing call would keep this one from finishing.
    EXPECT_EQ(registry.create_runnables(any).size(), 2u);
}

TEST_F(RunnableFactoryRegistryTest, ObjectsOfAnExtensionKeepItAlive) {
    bool released = false;
    // This deleter frees nothing: it sets released when the last owner of loaded goes, while the
    // captured keep owns the real extension.
    boost::shared_ptr<Extension> loaded(extension.get(), [&released, keep = extension](Extension*) { released = true; });
    extension.reset();
    std::shared_ptr<Extension_runnable> runnable;
    {
        Runnable_factory_registry registry({loaded});
        loaded.reset();
        // Together with the resets above, this drops the test's own references, so after the scope
        // only the runnable can hold loaded's ownership.
        factory.reset();
        runnable = registry.create_runnables(any).front();
    }
    // Stands for the library: it stays while a runnable made by it lives.
    EXPECT_FALSE(released);
    runnable.reset();
    EXPECT_TRUE(released);
}

} // namespace
} // namespace tavin::xtn
