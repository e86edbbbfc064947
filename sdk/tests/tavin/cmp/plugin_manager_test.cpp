/*
 * Loads real plug-in libraries through Component_factory_registry and checks which files are
 * accepted, what is logged about the others, and how long a library stays in the process. Tests
 * create a registry from paths, take a factory from its entries, and drive the component through
 * initialize, start, process and stop. Loading happens while the registry is created, so a log
 * capture meant to see it must exist before that. Whether a library is loaded is a state of the
 * whole process, so a plug-in object left alive by one test would disturb the is_loaded checks of
 * another.
 */
#include "tavin/cmp/plugin_manager.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tavin/cmp/component.h"
#include "tavin/cmp/component_factory_registry.h"
#include "tavin/cmp/component_manager.h"
#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/initialization_context.h"
#include "tavin/cmp/property_access.h"
#include "tavin/cmp/property_id_to_value_map.h"

namespace tavin::cmp {
namespace {

namespace fs = std::filesystem;

const fs::path plugin_root = fs::path(TAVIN_BINARY_DIR) / "test_plugins";
// Lies two directories below the root, so it is found only if the search descends.
const fs::path current_plugin = plugin_root / "nested" / "deeper" / "libtavin_test_plugin.so";
const fs::path older_plugin = plugin_root / "older" / "libtavin_test_plugin_v6.so";
const char* const plugin_class = "tavin::test::Plugin_note_component";

// RTLD_NOLOAD yields a handle only when the library is already present and doesn't load it. A
// successful call still adds a reference, so without the dlclose the check itself would keep the
// library loaded.
bool is_loaded(const fs::path& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// Keeps the registry's order and its duplicates, which the test with two paths to one library
// relies on.
std::vector<std::string> class_names(const Component_factory_registry& registry) {
    std::vector<std::string> names;
    for (const auto& entry : registry.entries()) names.push_back(entry.info.class_name());
    return names;
}

bool logged(const test::Log_capture& capture, const std::string& text) {
    const auto texts = capture.texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Matches part of a text, for messages whose ending isn't fixed, such as the loader's reason for
// rejecting a broken library.
std::size_t count_logged_containing(const test::Log_capture& capture, const std::string& part) {
    const auto texts = capture.texts();
    return std::count_if(texts.begin(), texts.end(), [&](const auto& t) { return t.find(part) != std::string::npos; });
}

TEST(PluginManager, FindsTheNestedPluginAndRefusesAnOlderInterface) {
    test::Log_capture capture;
    const auto registry = Component_factory_registry::create_from_paths({plugin_root});
    EXPECT_EQ(class_names(*registry), std::vector<std::string>{plugin_class});
    EXPECT_TRUE(logged(capture, "tavin::cmp::Plugin_manager: Loading plugin \"" + current_plugin.string() + "\"."));
    EXPECT_TRUE(logged(capture, "tavin::cmp::Plugin_manager: Plugin does not support current version: \"" +
                                    older_plugin.string() + "\""));
    // The registry is still alive here, so the library is gone because it was refused and not
    // because its owner was destroyed.
    EXPECT_FALSE(is_loaded(older_plugin));
    // Nothing held the host's singletons before: they were made for the
    // plug-in and reported.
    for (const char* name : {"tavin::log::Logger", "tavin::ext::bst::asio::Io_service_context",
                             "tavin::util::Period_timer", "tavin::util::rec::Recording_manager"})
        EXPECT_TRUE(logged(capture, std::string("tavin::cmp::Plugin_singletons: ") + name + " singleton created."))
            << name;
    // The plug-in's discoverer factory makes none.
    EXPECT_TRUE(registry->create_discoverers().empty());
}

TEST(PluginManager, SkipsOtherFilesEndsLinkLoopsAndReportsBrokenLibraries) {
    test::Temp_dir dir;
    fs::create_directories(dir / "a" / "b");
    fs::copy_file(current_plugin, dir / "a" / "b" / "libnote.so");
    // The suffix is compared with case, so this valid library must be passed over without a log
    // entry.
    fs::copy_file(current_plugin, dir / "a" / "capitals.SO");
    // Has the right suffix and is therefore tried. Its failure is logged and doesn't stop the
    // search from registering libnote.so.
    std::ofstream(dir / "a" / "fake.so") << "not a library";
    std::ofstream(dir / "a" / "readme.txt") << "text";
    // Following this link would lead back to "a" and reach libnote.so again through a/b/loop/b;
    // the single registered class shows that this doesn't happen.
    fs::create_directory_symlink(dir / "a", dir / "a" / "b" / "loop");

    test::Log_capture capture;
    const auto registry = Component_factory_registry::create_from_paths({dir.path()});
    EXPECT_EQ(class_names(*registry), std::vector<std::string>{plugin_class});
    // The capital L matters: the entry for fake.so says "while loading plugin" and isn't counted,
    // so the one hit belongs to libnote.so.
    EXPECT_EQ(count_logged_containing(capture, "Loading plugin"), 1u);
    EXPECT_EQ(count_logged_containing(capture, "capitals.SO"), 0u);
    EXPECT_EQ(count_logged_containing(capture, "readme.txt"), 0u);
    EXPECT_EQ(count_logged_containing(capture, "tavin::cmp::Plugin_manager: Exception while loading plugin \"" +
                                                   (dir / "a" / "fake.so").string() + "\": "),
              1u);
}

TEST(PluginManager, SameLibraryThroughTwoPathsRegistersTwiceAndUnreadableDirectoriesPropagate) {
    // The first path names the library itself and the second a directory above it. Both lead to
    // the same file, and the entries aren't merged.
    const auto registry = Component_factory_registry::create_from_paths({current_plugin, plugin_root / "nested"});
    EXPECT_EQ(class_names(*registry), (std::vector<std::string>{plugin_class, plugin_class}));

    // A link to itself has no status to read; the error reaches the caller
    // and no registry is made. A missing path is merely skipped.
    test::Temp_dir dir;
    fs::create_symlink(dir / "self.so", dir / "self.so");
    EXPECT_THROW(Component_factory_registry::create_from_paths({dir / "self.so"}), fs::filesystem_error);
    EXPECT_TRUE(Component_factory_registry::create_from_paths({dir / "absent.so"})->entries().empty());
}

TEST(PluginManager, AnExceptionInsideAnExportStaysInThePlugin) {
    // Kept in a directory beside plugin_root, so the test that scans that root doesn't meet it.
    const fs::path throwing_plugin =
        fs::path(TAVIN_BINARY_DIR) / "test_plugins_throwing" / "libtavin_test_plugin_throwing.so";
    test::Log_capture capture;
    const auto registry = Component_factory_registry::create_from_paths({throwing_plugin});
    EXPECT_TRUE(registry->entries().empty());
    // The export logs the plug-in's own exception and answers null, which
    // the loader refuses.
    EXPECT_TRUE(logged(capture, "Component plug-in: get_component_info failed: plugin failure"));
    EXPECT_TRUE(logged(capture, "tavin::cmp::Plugin_manager: Exception while loading plugin \"" +
                                    throwing_plugin.string() + "\": tavin: Pointer is null."));
    EXPECT_FALSE(is_loaded(throwing_plugin));
}

TEST(PluginComponent, RunsAndKeepsItsLibraryLoadedWhileItsObjectsLive) {
    // Declared outside the block so that it outlives the registry and the components.
    Message_ptr note;
    {
        auto registry = Component_factory_registry::create_from_paths({current_plugin});
        ASSERT_EQ(registry->entries().size(), 1u);
        ASSERT_TRUE(is_loaded(current_plugin));

        auto first = registry->entries()[0].factory();
        auto second = registry->entries()[0].factory();
        ASSERT_TRUE(first && second);
        // The plug-in returns one static description, so different addresses mean that each
        // component holds its own copy.
        EXPECT_NE(&first->get_component_info(), &second->get_component_info());
        EXPECT_EQ(first->get_component_info().class_name(), plugin_class);
        // The plug-in's constructor added this property through its callback, so it is there
        // before initialize is called.
        EXPECT_EQ(first->get_property_access().get_property("note")->get_string_value(), "hello");

        Initialization_context context;
        ASSERT_TRUE(first->initialize(context));
        ASSERT_TRUE(first->start());
        std::vector<Message_ptr> outputs;
        // Declared after outputs and so destroyed before it, which matters because the receiver
        // refers to that vector.
        auto connection = first->connect_output_pipe(
            "output", [&](const Message_ptr& output, const std::string&) { outputs.push_back(output); });
        EXPECT_TRUE(first->process("input", std::make_shared<Empty_message>(), "upstream"));
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0]->get_type_id(), "plugin_note");
        note = outputs[0];
        EXPECT_TRUE(first->stop());
    }
    // Component, factory and registry are gone; the note made by the
    // plug-in's code still holds the library.
    EXPECT_TRUE(is_loaded(current_plugin));
    // The note's destructor is code of the library, so the library may be released only after the
    // note has been destroyed.
    note.reset();
    EXPECT_FALSE(is_loaded(current_plugin));
}

TEST(PluginComponent, ObjectsReleasedOnSeveralThreadsAtOnceUnloadTheLibraryOnce) {
    std::vector<std::vector<Message_ptr>> notes(4);
    {
        auto registry = Component_factory_registry::create_from_paths({current_plugin});
        auto component = registry->entries().at(0).factory();
        Initialization_context context;
        ASSERT_TRUE(component->initialize(context));
        ASSERT_TRUE(component->start());
        std::size_t next = 0;
        auto connection = component->connect_output_pipe(
            "output", [&](const Message_ptr& output, const std::string&) { notes[next++ % notes.size()].push_back(output); });
        for (int i = 0; i < 200; ++i) component->process("input", std::make_shared<Empty_message>(), "upstream");
        component->stop();
    }
    // Only the notes hold the library now. A failure returns before any thread is started, so none
    // is left unjoined.
    ASSERT_TRUE(is_loaded(current_plugin));
    std::vector<std::thread> releasers;
    // Each thread clears a vector of its own, so the vectors need no lock. What the threads share
    // is the hold on the library, and whichever lets go last unloads it.
    for (auto& share : notes) releasers.emplace_back([&share] { share.clear(); });
    for (auto& releaser : releasers) releaser.join();
    EXPECT_FALSE(is_loaded(current_plugin));
}

TEST(PluginComponent, StartedComponentStopsItsRunnablesBeforeItsImplementationGoes) {
    const fs::path runnable_plugin =
        fs::path(TAVIN_BINARY_DIR) / "test_plugins_runnable" / "libtavin_test_plugin_runnable.so";
    const auto registry = Component_factory_registry::create_from_paths({runnable_plugin});
    // Outlives the block below, because the message to be checked is logged while the component is
    // being destroyed.
    test::Log_capture capture;
    {
        auto component = registry->entries().at(0).factory();
        Initialization_context context;
        ASSERT_TRUE(component->initialize(context));
        ASSERT_TRUE(component->start());
        // The runnable runs on another thread. Waiting for its first message makes sure that it is
        // running when the component is destroyed.
        ASSERT_TRUE(test::eventually([&] { return logged(capture, "Runnable running."); }));
    }  // destroyed while started
    // The implementation's destructor lowers the count, so 1 shows that the runnable ended first;
    // the opposite order would log 0.
    EXPECT_TRUE(logged(capture, "Runnable ended; implementations alive: 1"));
}

TEST(PluginComponent, DiscoveredComponentGetsItsValues) {
    const auto registry = Component_factory_registry::create_from_paths({current_plugin});
    Property_id_to_value_map values;
    values.insert("instance_id", {"found-1"});
    values.insert("component_start_failure_handling", {"Abort_starting_pipeline"});
    values.insert("user_data", {""});
    const auto component = registry->create_discovered(plugin_class, values);
    ASSERT_TRUE(component);
    // The plug-in's constructor ignores the value map it is given, so the id doesn't get here
    // through that constructor.
    EXPECT_EQ(component->get_common_values().instance_id, "found-1");
}

TEST(PluginLibrary, ExportsTheSixEntryPointsUnmangled) {
    // Lists the dynamic symbols the library defines, one per line, as address, type letter and
    // name.
    const std::string command = "nm -D --defined-only " + current_plugin.string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const auto blank = text.rfind(' ');
        // In a line ending in "T get_version" the last blank precedes the name and the character
        // before it is the type. T marks a global function; weak symbols, such as those of inline
        // C++ functions, carry W and are left out. The lower bound on the position keeps the index
        // valid.
        if (blank != std::string::npos && blank >= 2 && text[blank - 1] == 'T') exported.insert(text.substr(blank + 1));
    }
    pclose(pipe);
    const std::set<std::string> expected{"get_version",
                                         "set_singletons",
                                         "get_component_info",
                                         "create_plugin_component_implementation",
                                         "create_discovered_plugin_component_implementation",
                                         "create_discoverer_factory"};
    // Equality of the sets also fails on an additional global function, and a mangled name
    // wouldn't match its plain form.
    EXPECT_EQ(exported, expected);
}

} // namespace
} // namespace tavin::cmp
