/*
 * Exercises Extension_manager with real shared libraries, from finding and loading them to using
 * what they provide and unloading them. Tests write settings files and copy test libraries into a
 * temporary tree, then call load_extensions, which has to come before the registries or program
 * options are used. Most results are read from the log or from the names of the loaded extensions.
 * The later tests follow lifetimes: objects made by a library keep it loaded, so they check with
 * dlopen when it really goes. The last one inspects exported symbols instead of running a manager.
 */
#include "tavin/xtn/extension_manager.h"

#include <dlfcn.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/pool_keeper.h"
#include "support/scoped_env.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "support/test_extensions.h"
#include "tavin/core/exception.h"
#include "tavin/lyr/msg/sys/message.h"
#include "tavin/res/discoverer.h"
#include "tavin/run/runnable_runner.h"
#include "tavin/tsf/transformer.h"
#include "tavin/tsf/transformer_factory.h"
#include "tavin/xtn/discoverer_factory_registry.h"
#include "tavin/xtn/extension_runnable.h"
#include "tavin/xtn/extension_runnable_with_rpc.h"
#include "tavin/xtn/runnable_factory_registry.h"
#include "tavin/xtn/start_extension_runnables.h"
#include "tavin/xtn/transformer_factory_registry.h"

namespace tavin::xtn {
namespace {

namespace bpo = boost::program_options;
namespace fs = std::filesystem;
using tavin::test::install_test_extension;
using tavin::test::logged;
using tavin::test::write_extension_settings;

const char* const good = "tavin_test_extension";

// Names come out in load order, which several tests rely on.
std::vector<std::string> names(const Extension_manager& manager) {
    std::vector<std::string> result;
    for (const auto& extension : manager.get_extensions()) result.push_back(extension->get_name());
    return result;
}

// Whether the library at that path is loaded in this process.
bool is_loaded(const fs::path& library) {
    // RTLD_NOLOAD never loads anything: it returns a handle only if the library is already
    // resident. That handle counts as one more reference, so it must be closed again, or this
    // query would itself keep the library loaded and the unload checks could not succeed.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle);
    return true;
}

// The false marks a value as given by the user rather than defaulted. An entry written as {} holds
// an empty value, so for options such as print-extensions it is the presence of the key that
// counts.
bpo::variables_map options(const std::vector<std::pair<std::string, boost::any>>& entries) {
    bpo::variables_map map;
    for (const auto& [name, value] : entries) map.insert({name, bpo::variable_value(value, false)});
    return map;
}

class ExtensionManagerTest : public testing::Test {
protected:
    Extension_search search() const { return {{root}, false}; }

    // Declared first because the two members below are initialized from its path.
    tavin::test::Temp_dir dir;
    tavin::test::Scoped_env appdata{"APPDATA", dir.path().c_str()};
    fs::path root = dir.path() / "extensions";
};

// The settings tree keeps JSON scalars as text, so true and 1 arrive as "true" and "1", and
// quoting makes no difference. Those two texts enable an extension; "yes", "0", 2, a nested object
// or no entry at all leave it off without an error.
TEST_F(ExtensionManagerTest, EnabledFlag) {
    struct Case {
        const char* settings;
        bool loads;
    } cases[] = {
        {R"({})", false},
        {R"({"enabled": false})", false},
        {R"({"enabled": "yes"})", false},
        {R"({"enabled": "0"})", false},
        {R"({"enabled": 2})", false},
        {R"({"enabled": {"on": true}})", false},
        {R"({"enabled": true})", true},
        {R"({"enabled": "1"})", true},
        {R"({"enabled": 1})", true},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // A directory of its own for each case, and the only one searched, so libraries left by
        // earlier cases can't add to the count.
        const auto directory = root / std::to_string(i++);
        write_extension_settings(directory, c.settings);
        install_test_extension(directory, good);
        Extension_manager manager;
        manager.load_extensions({{directory}, false});
        EXPECT_EQ(manager.get_extensions().size(), c.loads ? 1u : 0u);
    }
}

TEST_F(ExtensionManagerTest, ADirectoryLoadsBeforeItsSubdirectoriesAndOnlyWhenEnabledItself) {
    write_extension_settings(root / "A", R"({"enabled": true, "name": "A"})");
    install_test_extension(root / "A", good);
    install_test_extension(root / "A" / "B", good);
    {
        // A/B holds a library but no settings file yet, so it stays out: being enabled isn't
        // inherited from A. The scope ends this manager before the second one loads the same tree.
        Extension_manager manager;
        manager.load_extensions(search());
        EXPECT_EQ(names(manager), std::vector<std::string>{"A"});
    }
    write_extension_settings(root / "A" / "B", R"({"enabled": true, "name": "A/B"})");
    Extension_manager manager;
    manager.load_extensions(search());
    EXPECT_EQ(names(manager), (std::vector<std::string>{"A", "A/B"}));
}

TEST_F(ExtensionManagerTest, OnlyFilesEndingInTheLibrarySuffixAreLoaded) {
    write_extension_settings(root, R"({"enabled": true})");
    // None of these ends in exactly ".so": the case differs, something follows the suffix, or the
    // dot is missing. Below, d.so has the right ending but is a directory, and bad.so is tried and
    // fails.
    for (const char* name : {"X.SO", "x.so.bak", "x.so.1", "xso"}) install_test_extension(root, good, name);
    fs::create_directories(root / "d.so");
    std::ofstream(root / "bad.so") << "not a library";
    install_test_extension(root, good, "x.so");
    tavin::test::Log_capture capture;
    Extension_manager manager;
    manager.load_extensions(search());
    // The settings give no name, so the extension goes by its default one. The failure of bad.so
    // is logged once and doesn't keep x.so from loading.
    EXPECT_EQ(names(manager), std::vector<std::string>{"tavin::test::Test_extension"});
    EXPECT_TRUE(logged(capture, log::Severity::Debug, "Loading extension '" + (root / "x.so").string() + "'."));
    const std::string failure = "Exception loading extension '" + (root / "bad.so").string() + "': ";
    const auto texts = capture.texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [&](const auto& t) { return t.rfind(failure, 0) == 0; }), 1)
        << testing::PrintToString(texts);
}

TEST_F(ExtensionManagerTest, RegistriesExistOnlyAfterLoading) {
    Extension_manager manager;
    // Asking too early throws instead of returning an empty registry, so load_extensions has to be
    // called even when there is nothing to search.
    EXPECT_THROW(manager.get_runnable_factory_registry(), Invalid_pointer);
    EXPECT_THROW(manager.get_discoverer_factory_registry(), Invalid_pointer);
    EXPECT_THROW(manager.get_transformer_factory_registry(), Invalid_pointer);
    // With no directory at all they exist, empty.
    manager.load_extensions({});
    EXPECT_TRUE(manager.get_discoverer_factory_registry().create_discoverers().empty());
    EXPECT_TRUE(manager.get_transformer_factory_registry().get_factories().empty());
}

TEST_F(ExtensionManagerTest, PrintsCapabilitiesAndEverySettingsFile) {
    write_extension_settings(root / "A", R"({"enabled": true, "name": "A"})");
    install_test_extension(root / "A", good);
    write_extension_settings(root / "B", R"({"enabled": false, "list": [1, "two"]})");
    install_test_extension(root / "B", good);
    write_extension_settings(root / "C", "not json");
    Extension_manager manager;
    manager.load_extensions(search());

    testing::internal::CaptureStdout();
    const auto code = manager.process_program_options(options({{"print-extensions", {}}, {"print-extensions-settings", {}}}));
    const auto out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    // Only A is loaded, so only A has a capabilities line, headed by its name. Settings are headed
    // by directory and printed for disabled B too, while C, which didn't parse, shows an empty
    // tree. Scalars print as quoted text: the number 1 in B's list becomes "1".
    EXPECT_EQ(out, "Capabilities for extension A: discoverer_factory program_options runnable_factory transformer_factory \n"
                   "Settings for extension " + (root / "A").string() + ": {\n    \"enabled\": \"true\",\n    \"name\": \"A\"\n}\n"
                   "Settings for extension " + (root / "B").string() + ": {\n    \"enabled\": \"false\",\n    \"list\": [\n"
                   "        \"1\",\n        \"two\"\n    ]\n}\n"
                   "Settings for extension " + (root / "C").string() + ": {\n}\n");
}

TEST_F(ExtensionManagerTest, FirstExitCodeInLoadOrderWinsAndPrintingAppliesNothing) {
    for (const char* name : {"A", "B"}) {
        write_extension_settings(root / name, std::string(R"({"enabled": true, "name": ")") + name + "\"}");
        install_test_extension(root / name, good);
    }
    Extension_manager manager;
    manager.load_extensions(search());
    const auto applied = [](const tavin::test::Log_capture& capture, const char* name) {
        return logged(capture, log::Severity::Info, std::string("Test extension ") + name + " applies its options.");
    };
    {
        tavin::test::Log_capture capture;
        // A returns 5, which ends the round before B is asked. boost::any gives a value back only
        // as the exact type stored, hence the explicit std::int32_t.
        EXPECT_EQ(manager.process_program_options(options({{"test-extension-exit-code", std::int32_t(5)}})), 5);
        EXPECT_TRUE(applied(capture, "A"));
        EXPECT_FALSE(applied(capture, "B"));
    }
    {
        tavin::test::Log_capture capture;
        // No extension supplies an exit code here, so both are asked and the empty result tells
        // the caller to carry on.
        EXPECT_EQ(manager.process_program_options({}), std::nullopt);
        EXPECT_TRUE(applied(capture, "A"));
        EXPECT_TRUE(applied(capture, "B"));
    }
    {
        // A new capture for each round; records from the rounds before would otherwise count as
        // applied options.
        tavin::test::Log_capture capture;
        testing::internal::CaptureStdout();
        EXPECT_EQ(manager.process_program_options(options({{"print-extensions", {}}})), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(applied(capture, "A"));
    }
}

TEST_F(ExtensionManagerTest, ExtensionsWithoutTheirInterfacesOrFactoriesAreLoggedAndSkipped) {
    write_extension_settings(root / "hollow", R"({"enabled": true})");
    install_test_extension(root / "hollow", "tavin_test_extension_hollow");
    write_extension_settings(root / "faulty", R"({"enabled": true})");
    install_test_extension(root / "faulty", "tavin_test_extension_faulty");
    tavin::test::Log_capture capture;
    Extension_manager manager;
    manager.load_extensions(search());
    ASSERT_EQ(names(manager), (std::vector<std::string>{"tavin::test::Faulty_extension", "tavin::test::Hollow_extension"}));
    bpo::options_description description;
    manager.add_program_options_descriptions(description);
    // Unlike a missing factory, an exception thrown while options are applied isn't turned into a
    // log record but reaches the caller.
    EXPECT_THROW(manager.process_program_options({}), std::runtime_error);

    std::vector<std::string> errors;
    for (const auto& record : capture.records())
        if (record.severity == log::Severity::Error) errors.push_back(record.text);
    // Six errors are grouped by kind of factory, and within a kind follow load order, with faulty
    // before hollow. The seventh comes from collecting the option descriptions. Comparing the
    // whole list also proves that nothing is reported twice.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Unable to get valid runnable factory from extension 'tavin::test::Faulty_extension'.",
                          "Unable to get runnable factory from extension 'tavin::test::Hollow_extension'.",
                          "Unable to get valid discoverer factory from extension 'tavin::test::Faulty_extension'.",
                          "Unable to get discoverer factory from extension 'tavin::test::Hollow_extension'.",
                          "Unable to get valid transformer factory from extension 'tavin::test::Faulty_extension'.",
                          "Unable to get transformer factory from extension 'tavin::test::Hollow_extension'.",
                          "Unable to get program options descriptions from extension 'tavin::test::Hollow_extension'.",
                      }));
    // The hollow one comes after the faulty one, so only the faulty one is asked.
    EXPECT_FALSE(logged(capture, log::Severity::Error,
                        "Unable to apply program options to extension 'tavin::test::Hollow_extension'."));
}

// Every capability used across the library boundary; the library goes when
// the last object made by it does, after the manager.
TEST_F(ExtensionManagerTest, EveryCapabilityAcrossTheLibraryBoundary) {
    write_extension_settings(root, R"({"enabled": true, "name": "tavin::test::Across", "runnable-count": 2})");
    const auto library = install_test_extension(root, good);
    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    tavin::test::Log_capture capture;
    // Lives outside the block below, so this one discoverer outlasts the manager and everything
    // else made there.
    std::shared_ptr<res::Discoverer> kept;
    {
        // First in its block and therefore destroyed last: the runnables, discoverers and
        // transformer entries declared after it drop their references before this one goes.
        auto manager = std::make_shared<Extension_manager>();
        manager->load_extensions(search());
        ASSERT_TRUE(is_loaded(library));

        bpo::options_description description;
        manager->add_program_options_descriptions(description);
        EXPECT_NE(description.find_nothrow("test-extension-exit-code", false), nullptr);

        const auto runnables = manager->get_runnable_factory_registry().create_runnables(
            [](const Extension_runnable& runnable) { return runnable.has_capability(rpc_service_name); });
        ASSERT_EQ(runnables.size(), 2u);
        // The object was made inside the library, so this cast works only if both sides agree on
        // the interface's type information. The ExtensionLibraries test checks that the SDK
        // exports it.
        const auto rpc = std::dynamic_pointer_cast<Extension_runnable_with_rpc>(runnables[1]);
        ASSERT_NE(rpc, nullptr);
        EXPECT_EQ(rpc->get_rpc_name(), "tavin::test::Across.rpc.1");
        lyr::msg::sys::Message message;
        rpc->process_rpc(message);
        EXPECT_TRUE(logged(capture, log::Severity::Info, "Test runnable tavin::test::Across.rpc.1 called."));
        {
            // The runnables run on other threads, so the test waits for both messages before the
            // scope ends and destroys the runners. The check for "stopped" right after the scope
            // doesn't wait: destroying the runners must not return before the runnable has
            // finished.
            const auto runners = start_extension_runnables(runnables);
            EXPECT_TRUE(tavin::test::eventually([&] {
                return logged(capture, log::Severity::Info, "Test runnable tavin::test::Across.rpc.0 running.") &&
                       logged(capture, log::Severity::Info, "Test runnable tavin::test::Across.rpc.1 running.");
            }));
        }
        EXPECT_TRUE(logged(capture, log::Severity::Info, "Test runnable tavin::test::Across.rpc.1 stopped."));

        const auto discoverers = manager->get_discoverer_factory_registry().create_discoverers();
        ASSERT_EQ(discoverers.size(), 2u);
        EXPECT_EQ(discoverers[1]->id(), "tavin::test::Across.discoverer.1");
        kept = discoverers[0];

        tsf::Transformer_factory_entries entries;
        for (const auto& factory : manager->get_transformer_factory_registry().get_factories())
            factory->add_entries(entries);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].name, "tavin::test::Test_transformer");
        boost::property_tree::ptree tree;
        tree.put("transport", "0");
        EXPECT_EQ(entries[0].output_tree(tree), tree);
        EXPECT_EQ(entries[0].create(entries[0].name)->get_name(), "tavin::test::Test_transformer");
        // The video items' kind: the same pass-through, carried as transport 1.
        EXPECT_EQ(entries[1].name, "tavin::test::Test_video_transformer");
        // The input has transport "0"; the first entry returned it unchanged, this one rewrites it
        // to "1".
        EXPECT_EQ(entries[1].output_tree(tree).get<std::string>("transport"), "1");
    }
    // The manager is gone and kept alone still holds the library. Calling id() next runs code
    // inside it, and after the reset nothing of the test's own does.
    EXPECT_TRUE(is_loaded(library));
    EXPECT_EQ(kept->id(), "tavin::test::Across.discoverer.0");
    kept.reset();
    // A pool thread may still be letting go of a runnable it ran.
    EXPECT_TRUE(tavin::test::eventually([&] { return !is_loaded(library); }));
}

// The transformer kinds hold functions of the library: they are asked once,
// and go with the manager before the library is unloaded.
TEST_F(ExtensionManagerTest, TransformerKindsAreAskedOnceAndGoBeforeTheirLibrary) {
    write_extension_settings(root, R"({"enabled": true})");
    const auto library = install_test_extension(root, good);
    {
        auto manager = std::make_shared<Extension_manager>();
        manager->load_extensions(search());
        auto& registry = manager->get_transformer_factory_registry();
        // A reference into the registry, valid only while the manager lives. The second call must
        // give the same address and still two entries; asking the factories again and appending
        // would make four.
        const auto& entries = registry.get_entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(&registry.get_entries(), &entries);
        EXPECT_EQ(registry.get_entries().size(), 2u);
    }
    // Destroying a function object runs code of the library it came from, so the entries have to
    // be gone before the unload.
    EXPECT_TRUE(tavin::test::eventually([&] { return !is_loaded(library); }));
}

TEST(ExtensionLibraries, ExportTheObjectAndTheSdkTheInterfaceTypes) {
    const auto run = [](const std::string& command) { return tavin::test::shell(command).out; };
    const auto exports = run("nm -D --defined-only " + tavin::test::shell_quote(tavin::test::test_extension_library(good).string()));
    // nm prints address, kind and name. B is a global object in zero-initialized data; the leading
    // space and the newline make the name match exactly.
    EXPECT_NE(exports.find(" B plugin\n"), std::string::npos) << exports;
    // Three steps up drop the file name and two directories: /p/q/r/x.so leads to
    // /p/lib/libtavin_sdk.so.
    const auto sdk = tavin::test::test_extension_library(good).parent_path().parent_path().parent_path() / "lib" /
                     "libtavin_sdk.so";
    const auto types = run("nm -DC --defined-only " + tavin::test::shell_quote(sdk.string()));
    for (const char* type : {"Capability_holder", "Extension", "Extension_with_program_options",
                             "Extension_with_runnable_factory", "Extension_with_discoverer_factory",
                             "Extension_with_transformer_factory", "Runnable_factory", "Extension_runnable",
                             "Extension_runnable_with_rpc"}) {
        // The newline ends the name. Without it, "Extension" would already be satisfied by
        // Extension_runnable or Extension_with_program_options.
        EXPECT_NE(types.find(std::string("typeinfo for tavin::xtn::") + type + "\n"), std::string::npos) << type;
    }
    EXPECT_NE(types.find("typeinfo for tavin::tsf::Transformer_factory\n"), std::string::npos);
    EXPECT_NE(types.find("typeinfo for tavin::res::Discoverer_factory\n"), std::string::npos);
}

} // namespace
} // namespace tavin::xtn
