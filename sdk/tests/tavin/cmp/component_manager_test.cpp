/*
 * Drives a Component_manager with prepared plug-in registries in place of real libraries, except
 * in the last test, which loads a real one. load_plugins hands the paths to a registry builder,
 * and the registry it returns takes the place of the earlier plug-ins, while built-ins are
 * registered directly and stay. Creation searches the plug-ins first and then the built-ins, with
 * a predicate on the component info making the choice. The manager keeps calling into the
 * Fake_plugins object that made its builder, so the tests declare that object first and let it
 * outlive the manager.
 */
#include "tavin/cmp/component_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tavin/cmp/component.h"
#include "tavin/cmp/property_id_to_value_map.h"
#include "tavin/cmp/selector_component.h"
#include "tavin/cmp/synchronization_component.h"
#include "tavin/res/discoverer_factory.h"

namespace tavin::cmp {
namespace {

// Plug-in registries for tests: each load takes the next prepared one.
struct Fake_plugins {
    // Used as a queue: each successful load consumes the front entry, and a load with nothing left
    // makes the builder throw. A test therefore pushes one entry before each load that should
    // succeed.
    std::vector<std::function<void(Component_factory_registry&)>> loads;
    // Filled before the builder can throw, so the paths of a failed load are recorded too.
    std::vector<std::vector<std::filesystem::path>> paths;

    // The returned function captures this and works on the object itself, not on a copy. Entries
    // pushed after the manager was built are seen as well, but the object has to stay alive and in
    // place.
    Component_manager::Registry_builder builder() {
        return [this](const std::vector<std::filesystem::path>& p) {
            paths.push_back(p);
            if (loads.empty()) throw std::runtime_error("cannot list");
            auto registry = std::make_unique<Component_factory_registry>();
            // The entry is run before it is erased, since erasing destroys the function object. If
            // it throws, it stays at the front of the queue.
            loads.front()(*registry);
            loads.erase(loads.begin());
            return registry;
        };
    }
};

auto class_is(const std::string& name) {
    // The name is captured by value because callers pass temporaries, which may be gone when the
    // predicate runs.
    return [name](const Component_info& info) { return info.class_name() == name; };
}

std::shared_ptr<Component> make_selector() { return std::make_shared<Selector_component>(); }
std::shared_ptr<Component> make_synchronizer() { return std::make_shared<Synchronization_component>(); }

const std::string selector_name = "tavin::cmp::Selector_component";

TEST(ComponentManager, PluginFactoriesShadowBuiltInsOfTheSameName) {
    Fake_plugins plugins;
    int plugin_calls = 0;
    plugins.loads.push_back([&](Component_factory_registry& registry) {
        // Registered under the selector's info but producing a synchronizer, so the type of the
        // created object tells which of the two factories was used.
        registry.add(Selector_component::component_info(), [&] {
            ++plugin_calls;
            return make_synchronizer();
        });
    });
    Component_manager manager(plugins.builder());
    manager.register_built_in_component(Selector_component::component_info(), make_selector);
    // The raw pointer from get() is valid here because the temporary shared_ptr lives until the
    // end of the full expression.
    EXPECT_NE(dynamic_cast<Selector_component*>(manager.create_component(class_is(selector_name)).get()), nullptr);

    manager.load_plugins({"/plugins"});
    EXPECT_EQ(plugins.paths.back(), std::vector<std::filesystem::path>{"/plugins"});
    EXPECT_NE(dynamic_cast<Synchronization_component*>(manager.create_component(class_is(selector_name)).get()),
              nullptr);
    EXPECT_EQ(plugin_calls, 1);
    // Shadowing is a matter of order: the built-in is still found, it just comes after the
    // plug-in.
    EXPECT_EQ(manager.find_factories(class_is(selector_name)).size(), 2u);

    // An empty list removes the plug-ins; the built-ins stay.
    plugins.loads.push_back([](Component_factory_registry&) {});
    // Relies on the empty load pushed above. With nothing in the queue the builder would throw,
    // and the old plug-ins would stay.
    manager.load_plugins({});
    EXPECT_NE(dynamic_cast<Selector_component*>(manager.create_component(class_is(selector_name)).get()), nullptr);
}

TEST(ComponentManager, AFailedLoadKeepsTheLoadedPlugins) {
    Fake_plugins plugins;
    plugins.loads.push_back(
        [](Component_factory_registry& registry) { registry.add(Selector_component::component_info(), make_selector); });
    Component_manager manager(plugins.builder());
    manager.load_plugins({"/plugins"});
    // The single prepared load is used up, so the builder throws. The manager passes the exception
    // on and has to replace its registry only after the builder has returned.
    EXPECT_THROW(manager.load_plugins({"/unreadable"}), std::runtime_error);
    EXPECT_EQ(manager.get_component_infos().size(), 1u);
}

TEST(ComponentManager, ListsPluginsThenBuiltInsInRegistrationOrder) {
    Fake_plugins plugins;
    plugins.loads.push_back([](Component_factory_registry& registry) {
        registry.add(Synchronization_component::component_info(), make_synchronizer);
    });
    Component_manager manager(plugins.builder());
    manager.register_built_in_component(Selector_component::component_info(), make_selector);
    manager.register_built_in_component(Synchronization_component::component_info(), make_synchronizer);
    // A second registration node registers the built-ins again: both stay.
    manager.register_built_in_component(Selector_component::component_info(), make_selector);
    // Loaded last on purpose: the plug-in still has to come first in the list, so the position
    // does not depend on when the load happened.
    manager.load_plugins({"/plugins"});

    std::vector<std::string> names;
    for (const auto& entry : manager.get_component_infos()) names.push_back(entry.info.class_name());
    EXPECT_EQ(names, (std::vector<std::string>{"tavin::cmp::Synchronization_component", selector_name,
                                               "tavin::cmp::Synchronization_component", selector_name}));
}

TEST(ComponentManager, NoMatchCallsNoFactoryAndEmptyPredicatesAndFactoriesFail) {
    Component_manager manager;
    bool called = false;
    manager.register_built_in_component(Selector_component::component_info(), [&] {
        called = true;
        return make_selector();
    });
    EXPECT_EQ(manager.create_component(class_is("tavin::cmp::Nothing")), nullptr);
    EXPECT_FALSE(called);
    // The null pointer becomes an empty std::function. It is not read as a predicate that matches
    // everything; calling it throws.
    EXPECT_THROW(manager.create_component(nullptr), std::bad_function_call);
    EXPECT_THROW(manager.find_factories(nullptr), std::bad_function_call);

    // An empty factory can be registered without an error. The exception comes when a matching
    // creation calls it.
    manager.register_built_in_component(Synchronization_component::component_info(), nullptr);
    EXPECT_THROW(manager.create_component(class_is("tavin::cmp::Synchronization_component")),
                 std::bad_function_call);
}

TEST(ComponentManager, FactoriesMayUseTheManager) {
    Component_manager manager;
    manager.register_built_in_component(Synchronization_component::component_info(), make_synchronizer);
    // While this factory runs, create_component of the same manager is still active. A
    // non-recursive lock held over the call would deadlock on the nested calls, and a reference
    // into the list of built-ins could dangle once the registration makes the list grow.
    manager.register_built_in_component(Selector_component::component_info(), [&manager] {
        manager.register_built_in_component(Selector_component::component_info(), make_selector);
        return manager.create_component(class_is("tavin::cmp::Synchronization_component"));
    });
    EXPECT_NE(manager.create_component(class_is(selector_name)), nullptr);
}

struct Counting_discoverer_factory : res::Discoverer_factory {
    explicit Counting_discoverer_factory(int n) : count(n) {}
    void create_discoverers(std::vector<std::shared_ptr<res::Discoverer>>& discoverers) override {
        // Appends to what earlier factories have added. Null entries are enough because the test
        // looks at the number alone: 2 from the first factory and 1 from the second give 3.
        for (int i = 0; i < count; ++i) discoverers.push_back(nullptr);
    }
    int count;
};

TEST(ComponentManager, DiscoveredComponentsAndDiscoverersComeFromPlugins) {
    Fake_plugins plugins;
    std::vector<std::string> calls;
    plugins.loads.push_back([&](Component_factory_registry& registry) {
        registry.add_discovered(Selector_component::component_info(), [&](const Property_id_to_value_map& values) {
            // at(0) takes the first value stored under the id, so the values below give the entry
            // "first:cam1". That proves both that the first registration won and that the map
            // reached it.
            calls.push_back("first:" + values.at("instance_id").at(0));
            return make_selector();
        });
        // A second library with the same discovered class: the first stays.
        registry.add_discovered(Selector_component::component_info(), [&](const Property_id_to_value_map&) {
            calls.push_back("second");
            return make_selector();
        });
        registry.add_discoverer_factory(std::make_shared<Counting_discoverer_factory>(2));
        registry.add_discoverer_factory(std::make_shared<Counting_discoverer_factory>(1));
        // Checked inside the load, where the registry is at hand. The expectation swallows the
        // exception, so the load itself still succeeds.
        EXPECT_THROW(registry.add_discoverer_factory(nullptr), Invalid_pointer);
    });
    Component_manager manager(plugins.builder());
    // Built-ins are not consulted for discovered components.
    manager.register_built_in_component(Synchronization_component::component_info(), make_synchronizer);
    manager.load_plugins({"/plugins"});

    Property_id_to_value_map values;
    values.insert("instance_id", {"cam1"});
    EXPECT_NE(manager.create_discovered_component(selector_name, values), nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"first:cam1"});
    EXPECT_EQ(manager.create_discoverers().size(), 3u);

    // The failed lookup prints the requested id and the known keys to standard output before it
    // throws, so the capture has to start ahead of the call. The synchronizer is registered, but
    // as a built-in, and the selector is therefore the one key expected.
    testing::internal::CaptureStdout();
    EXPECT_THROW(manager.create_discovered_component("tavin::cmp::Synchronization_component", values),
                 std::out_of_range);
    const auto diagnostic = testing::internal::GetCapturedStdout();
    EXPECT_NE(diagnostic.find("component_id: tavin::cmp::Synchronization_component\n"), std::string::npos);
    EXPECT_NE(diagnostic.find("  keys: " + selector_name + "\n"), std::string::npos);
}

TEST(ComponentManager, TheInstanceLivesWhileHeld) {
    auto first = Component_manager::get_instance();
    EXPECT_EQ(Component_manager::get_instance(), first);
    first->register_built_in_component(Selector_component::component_info(), make_selector);
    // A weak pointer watches the manager without keeping it alive. It expires below only if first
    // was the last owner, so nothing else in the test process may hold the instance at that point.
    const std::weak_ptr<Component_manager> weak = first;
    first.reset();
    EXPECT_TRUE(weak.expired());
    const auto second = Component_manager::get_instance();
    // The next call makes a new manager, and the selector registered with the old one is gone with
    // it.
    EXPECT_TRUE(second->get_component_infos().empty());
}

TEST(ComponentManager, DefaultLoaderLoadsPluginLibrariesFromThePaths) {
    Component_manager manager;
    // The default builder treats an empty path list as a valid load that yields no components.
    EXPECT_NO_THROW(manager.load_plugins({}));
    EXPECT_TRUE(manager.get_component_infos().empty());
    // TAVIN_BINARY_DIR comes from the build. The directory has to hold plug-in libraries that
    // register exactly one component between them, or the size check below fails.
    manager.load_plugins({std::filesystem::path(TAVIN_BINARY_DIR) / "test_plugins"});
    const auto entries = manager.get_component_infos();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].info.class_name(), "tavin::test::Plugin_note_component");
}

} // namespace
} // namespace tavin::cmp
