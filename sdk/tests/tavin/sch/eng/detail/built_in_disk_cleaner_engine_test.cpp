/*
 * Runs a complete engine on real directories and checks that disk usage reports from one component
 * make another delete the older of two recordings. The fixture registers both classes with the
 * component manager beforehand, because the pipeline refers to them by class name.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "support/eventually.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "tavin/cmp/msg/disk_cleaner_component.h"
#include "tavin/cmp/msg/system_status_grabber.h"
#include "tavin/sch/eng/make_scheduler_engine.h"
#include "tavin/sch/scheduler_engine.h"

namespace tavin::sch::eng::detail {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

template <typename T>
void register_built_in(cmp::Component_manager& manager) {
    manager.register_built_in_component(T::component_info(), [] { return std::make_shared<T>(); });
}

class BuiltInDiskCleanerTest : public test::EngineTest {
protected:
    BuiltInDiskCleanerTest() {
        register_built_in<cmp::msg::System_status_grabber>(*manager);
        register_built_in<cmp::msg::Disk_cleaner_component>(*manager);
    }
};

// A System Status measuring every 0.1 s feeds a Disk Cleaner whose minimum
// the disk can never reach: the oldest recording goes first, within 2 s.
TEST_F(BuiltInDiskCleanerTest, SystemStatusReportsMakeTheCleanerDeleteTheOldestDirectory) {
    tavin::test::Temp_dir root;
    const auto recordings = root.path() / "recordings";
    for (const auto& [name, when] : {std::pair{"old", "2001-01-01"}, std::pair{"new", "2030-01-01"}}) {
        fs::create_directories(recordings / name);
        std::ofstream(recordings / name / "data.bin") << "recorded";
        // Writing data.bin updates the directory's modification time, so the date has to be set
        // after the file is written.
        ASSERT_EQ(tavin::test::shell(std::string("touch -d ") + when + " " +
                                     tavin::test::shell_quote((recordings / name).string()))
                      .exit_code,
                  0);
    }
    // The minimum is the capacity plus 2^40 bytes (1 TiB), so even an empty disk would fall short
    // of it.
    const auto space = fs::space(root.path());
    test::Pipeline_builder pipeline;
    pipeline
        .component(1, "status", "tavin::cmp::msg::System_status_grabber",
                   {{"disk_space_measurement_interval", "0.1"},
                    {"disk_space_paths", root.path().string()},
                    {"cpu_usage_measurement_interval", "60"}})
        .component(2, "cleaner", "tavin::cmp::msg::Disk_cleaner_component",
                   {{"cleanup_paths", recordings.string()},
                    {"minimum_disk_space", std::to_string(space.capacity + (std::uint64_t{1} << 40))}})
        .connect(1, 2, "output-pipe", "disk_usage");
    const auto engine =
        make_scheduler_engine(pipeline.get(), false, po::Enable_option::Off, boost::posix_time::seconds(5), 10);
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->start(), 1);
    // The result is stored and checked after the stop, so the engine is no longer running when a
    // failure is reported or the directory is removed.
    const bool deleted = tavin::test::eventually([&] { return !fs::exists(recordings / "old"); }, 2s);
    engine->stop();
    EXPECT_TRUE(deleted);
    // The cleaner may go on to "new" as well, as the minimum stays out of reach; just the parent
    // directory has to survive.
    EXPECT_TRUE(fs::is_directory(recordings));
}

} // namespace
} // namespace tavin::sch::eng::detail
