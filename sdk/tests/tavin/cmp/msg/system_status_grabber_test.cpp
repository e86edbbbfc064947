/*
 * Checks the disk and CPU messages that System_status_grabber sends by itself once it is started.
 * Both kinds leave through one pipe and are told apart by is_cpu_message(), so a test gives the
 * kind it does not want an interval of 100 s and skips the odd one that still comes. The figures
 * are held against independent sources: the stat command, /proc/stat and a processor that Spinner
 * keeps busy. Properties are set before initialize() and start(), and wait_for() then collects the
 * outputs.
 */
#include "tavin/cmp/msg/system_status_grabber.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tavin/cmp/msg/icons/component_icons.h"
#include "tavin/cmp/property.h"

namespace tavin::cmp::msg {
namespace {

using namespace std::chrono_literals;
using test::Component_runner;
using test::Output;
using test::read_base_type;
namespace fs = std::filesystem;

// The slack that between() grants on both sides of a reading.
constexpr std::uint64_t mebibyte = 1024 * 1024;

struct Space {
    std::uint64_t capacity = 0;
    std::uint64_t free = 0;
    std::uint64_t available = 0;
};

// The volume's figures as coreutils' stat sees them.
Space stat_space(const fs::path& path) {
    // The command prints the block size, then the total, the free and the unprivileged users'
    // available blocks. These are counts, so they are multiplied by the block size below: 1000
    // blocks of 4096 bytes make 4096000 bytes.
    const std::string command = "stat -f -c '%S %b %f %a' '" + path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    unsigned long long block = 0, blocks = 0, free = 0, available = 0;
    EXPECT_EQ(std::fscanf(pipe, "%llu %llu %llu %llu", &block, &blocks, &free, &available), 4);
    pclose(pipe);
    return {block * blocks, block * free, block * available};
}

// Takes the two readings in either order, as free space may grow or shrink between them. Readings
// of 10 and 12 MiB accept 9 to 13 MiB. The slack is added to the value instead of being taken from
// the minimum, because an unsigned minimum below 1 MiB would wrap around to a huge number.
bool between(std::uint64_t value, std::uint64_t a, std::uint64_t b) {
    return value + mebibyte >= std::min(a, b) && value <= std::max(a, b) + mebibyte;
}

std::vector<pb::container::v1::systeminfo::BaseSystemInfo> system_infos(const std::vector<Output>& outputs) {
    std::vector<pb::container::v1::systeminfo::BaseSystemInfo> infos;
    for (const auto& output : outputs) {
        const auto base_type = read_base_type(output.message);
        EXPECT_EQ(base_type.systeminfo_size(), 1);
        // A message with another count has already failed the check above; skipping it keeps
        // systeminfo(0) from reading an entry that is not there.
        if (base_type.systeminfo_size() == 1) infos.push_back(base_type.systeminfo(0));
    }
    return infos;
}

// Asks whether the field is present, not for its value, so a usage of 0 % still marks a CPU
// message.
bool is_cpu_message(const pb::container::v1::systeminfo::BaseSystemInfo& info) { return info.has_cpuusage(); }

// The "cpuN" labels of /proc/stat, in order.
std::vector<std::string> processor_labels() {
    std::ifstream stat("/proc/stat");
    std::vector<std::string> labels;
    // The summary line "cpu  ..." has a blank at position 3 and is passed over. For "cpu12 345"
    // the blank is at 5, so two characters are taken from position 3, giving "12".
    for (std::string line; std::getline(stat, line);)
        if (line.rfind("cpu", 0) == 0 && line.size() > 3 && line[3] != ' ')
            labels.push_back(line.substr(3, line.find(' ') - 3));
    return labels;
}

// Keeps one processor busy while it lives.
class Spinner {
public:
    explicit Spinner(int processor) {
        thread_ = std::thread([this, processor] {
            cpu_set_t only;
            CPU_ZERO(&only);
            CPU_SET(processor, &only);
            // Pinning is done by the thread itself, before it spins, and the result is published
            // as 1 or 2, so that 0 keeps meaning "not known yet".
            pinning_ = pthread_setaffinity_np(pthread_self(), sizeof(only), &only) == 0 ? 1 : 2;
            // Relaxed order is enough, since the flag guards no other data; the loop just has to
            // see the change at some point.
            while (spin_.load(std::memory_order_relaxed)) {
            }
        });
        // Waiting here means pinned() has its final answer once the constructor returns.
        EXPECT_TRUE(tavin::test::eventually([this] { return pinning_ != 0; }));
    }
    ~Spinner() {
        // The flag has to fall before the join, or the join would wait for a loop that never ends.
        spin_ = false;
        thread_.join();
    }
    bool pinned() const { return pinning_ == 1; }

private:
    std::atomic<bool> spin_{true};
    std::atomic<int> pinning_{0};  // 1 pinned, 2 failed
    std::thread thread_;
};

TEST(SystemStatusGrabber, DescribesItselfAndItsPropertiesInOrder) {
    const auto& info = System_status_grabber::component_info();
    EXPECT_EQ(info.class_name(), "tavin::cmp::msg::System_status_grabber");
    EXPECT_TRUE(info.input_pipes().empty());
    ASSERT_EQ(info.output_pipes().size(), 1u);
    const auto& output = info.output_pipes().at("output-pipe");
    EXPECT_EQ(output.display_name.text, "Output");
    EXPECT_EQ(output.description.text, "CPU and Disk usage information.");
    EXPECT_TRUE(output.message_types.contains("base_type_safe"));
    EXPECT_FALSE(output.message_types.contains("empty"));
    EXPECT_EQ(info.processing_mode(), Processing_mode::Autonomous);
    EXPECT_EQ(info.display_name().text, "System Status");
    ASSERT_EQ(info.keywords().size(), 1u);
    EXPECT_EQ(info.keywords()[0], get_debug_keyword());
    EXPECT_EQ(info.icon(), icons::make_system_status_icon());

    System_status_grabber grabber;
    const auto& access = grabber.get_property_access();
    // The order counts: the three ids common to components come first, then the grabber's own.
    EXPECT_EQ(access.get_property_ids(),
              (std::vector<std::string>{"instance_id", "component_start_failure_handling", "user_data",
                                        "disk_space_measurement_interval", "disk_space_paths",
                                        "cpu_usage_measurement_interval", "cpu_usage_measurement_timestep"}));
    // Texts are compared character for character, including the line break and the run of blanks
    // in one description. The values are compared with their types, so the intervals must be
    // doubles and the path a Directory_path.
    const struct {
        const char* id;
        const char* display_name;
        const char* description;
        Property_values values;
    } properties[] = {
        {"disk_space_measurement_interval", "Disk Measurement Interval",
         "The interval in seconds between each disk measurement.", {5.0}},
        {"disk_space_paths", "Disk Paths", "The disk paths to measure.", {Directory_path("/")}},
        {"cpu_usage_measurement_interval", "CPU usage measurement interval",
         "The interval in seconds between each CPU usage\n             measurement.", {5.0}},
        {"cpu_usage_measurement_timestep", "CPU usage measurement timestep",
         "The size of the sample taken to calculate to calculate the CPU usage.", {0.2}},
    };
    for (const auto& p : properties) {
        SCOPED_TRACE(p.id);
        const auto property = access.get_property(p.id);
        EXPECT_EQ(property->display_name().text, p.display_name);
        EXPECT_EQ(property->description().text, p.description);
        EXPECT_EQ(property->get_values(), p.values);
        // Neither of these properties restricts its values to a list.
        EXPECT_FALSE(property->allowed_values());
    }
    EXPECT_TRUE(access.get_property("disk_space_paths")->is_collection());
}

TEST(SystemStatusGrabber, DiskSpaceOfEachPathAgreesWithStat) {
    const tavin::test::Temp_dir dir;
    Component_runner runner(std::make_shared<System_status_grabber>(), "status");
    // With the CPU interval at 100 s, a CPU message is rare enough that two neighbouring outputs
    // hold at least one disk message.
    runner.set("disk_space_measurement_interval", 0.1)
        .set("disk_space_paths", Property_values{Directory_path("/"), Directory_path(dir.path())})
        .set("cpu_usage_measurement_interval", 100.0);
    ASSERT_TRUE(runner.initialize() && runner.start());

    // Other processes change the free space: a measurement must lie between
    // the oracle's readings just before and just after it. A burst of
    // writes in between spoils one attempt, not the next.
    bool agrees = false;
    for (int attempt = 0; attempt < 5 && !agrees; ++attempt) {
        // Counted afresh in each attempt, so that the wait below asks for outputs newer than this
        // point and not for old ones.
        const auto seen = runner.outputs().size();
        const Space root_before = stat_space("/");
        const Space dir_before = stat_space(dir.path());
        const auto outputs = runner.wait_for(seen + 2);
        const Space root_after = stat_space("/");
        const Space dir_after = stat_space(dir.path());
        ASSERT_GE(outputs.size(), seen + 2);
        auto info = read_base_type(outputs.back().message).systeminfo(0);
        // If the newest output is the CPU message, the one before it is a disk message. The size
        // check above guarantees that it exists.
        if (is_cpu_message(info)) info = read_base_type(outputs[outputs.size() - 2].message).systeminfo(0);
        ASSERT_EQ(info.diskspaceinfo_size(), 2);
        // The entries follow the order of the paths in the property: "/" first, then the temporary
        // directory. The references point into info, which must not change while checks is in use.
        const struct {
            const pb::container::v1::systeminfo::SpaceInfo& ours;
            Space before, after;
        } checks[] = {{info.diskspaceinfo(0), root_before, root_after}, {info.diskspaceinfo(1), dir_before, dir_after}};
        // One figure out of range turns this false and leads to another attempt. A wrong number of
        // entries is not retried, as the assertion above ends the test.
        agrees = true;
        for (const auto& c : checks) {
            agrees &= between(c.ours.capacity(), c.before.capacity, c.after.capacity) &&
                      between(c.ours.free(), c.before.free, c.after.free) &&
                      between(c.ours.available(), c.before.available, c.after.available);
        }
    }
    EXPECT_TRUE(agrees);

    int disk_messages = 0;
    for (const auto& output : runner.outputs()) {
        EXPECT_EQ(output.pipe, "output-pipe");
        EXPECT_EQ(output.message->source_instance_id(), "status");
        const auto base_type = read_base_type(output.message);
        EXPECT_EQ(base_type.sourceid(), "status");
        ASSERT_EQ(base_type.systeminfo_size(), 1);
        const auto& info = base_type.systeminfo(0);
        if (is_cpu_message(info)) continue;
        ++disk_messages;
        EXPECT_EQ(info.cpu_size(), 0);
        ASSERT_EQ(info.diskspaceinfo_size(), 2);
        EXPECT_EQ(info.diskspaceinfo(0).path(), "/");
        EXPECT_EQ(info.diskspaceinfo(1).path(), dir.path().string());
    }
    // At least two, so that the loop above cannot pass without having seen repeated disk
    // measurements.
    EXPECT_GE(disk_messages, 2);
}

// The missing path comes first in the list, so the test also shows that a failure does not stop
// the measurement of the paths after it.
TEST(SystemStatusGrabber, PathThatCannotBeMeasuredIsLeftOutWithOneWarning) {
    const tavin::test::Temp_dir dir;
    const auto missing = dir / "missing";
    tavin::test::Log_capture capture;
    Component_runner runner(std::make_shared<System_status_grabber>());
    runner.set("disk_space_measurement_interval", 0.1)
        .set("disk_space_paths", Property_values{Directory_path(missing), Directory_path(dir.path())})
        .set("cpu_usage_measurement_interval", 100.0);
    ASSERT_TRUE(runner.initialize() && runner.start());
    // Five outputs stand for several measurements, each failing on the same path; a single one
    // could not show that repeated warnings are folded.
    const auto outputs = runner.wait_for(5);
    ASSERT_GE(outputs.size(), 5u);
    for (const auto& info : system_infos(outputs)) {
        if (is_cpu_message(info)) continue;
        ASSERT_EQ(info.diskspaceinfo_size(), 1);
        EXPECT_EQ(info.diskspaceinfo(0).path(), dir.path().string());
    }
    int warnings = 0;
    // Severity and full text must both match, including the system's own words for the error, so
    // other records are not counted.
    for (const auto& record : capture.records())
        warnings += record.severity == log::Severity::Warning &&
                    record.text == "[System_status_grabber] Failed to measure the disk space of '" + missing.string() +
                                       "': No such file or directory";
    EXPECT_EQ(warnings, 1);  // folded while it repeats
}

// An empty list replaces the default "/". The measurement goes on and sends messages without
// entries instead of falling silent.
TEST(SystemStatusGrabber, NoPathsGiveEmptyDiskMessages) {
    Component_runner runner(std::make_shared<System_status_grabber>());
    runner.set("disk_space_measurement_interval", 0.05)
        .set("disk_space_paths", Property_values{})
        .set("cpu_usage_measurement_interval", 100.0);
    ASSERT_TRUE(runner.initialize() && runner.start());
    int disk_messages = 0;
    for (const auto& info : system_infos(runner.wait_for(3))) {
        if (is_cpu_message(info)) continue;
        ++disk_messages;
        EXPECT_EQ(info.diskspaceinfo_size(), 0);
    }
    // One of the three outputs may be the CPU message, which leaves two.
    EXPECT_GE(disk_messages, 2);
}

TEST(SystemStatusGrabber, CpuMessagesCarryEveryProcessor) {
    Component_runner runner(std::make_shared<System_status_grabber>());
    // The intervals are swapped here: CPU messages come often and a disk message is the exception.
    runner.set("disk_space_measurement_interval", 100.0)
        .set("cpu_usage_measurement_interval", 0.1)
        .set("cpu_usage_measurement_timestep", 0.05);
    ASSERT_TRUE(runner.initialize() && runner.start());
    const auto labels = processor_labels();
    int cpu_messages = 0;
    for (const auto& info : system_infos(runner.wait_for(3))) {
        if (!is_cpu_message(info)) {
            EXPECT_EQ(info.cpu_size(), 0);
            continue;
        }
        ++cpu_messages;
        EXPECT_EQ(info.diskspaceinfo_size(), 0);
        // Has to stop the test on a mismatch, because the loop below uses the same index for
        // labels.
        ASSERT_EQ(info.cpu_size(), static_cast<int>(labels.size()));
        for (int i = 0; i < info.cpu_size(); ++i) {
            EXPECT_EQ(info.cpu(i).label(), labels[i]);
            EXPECT_GE(info.cpu(i).processing(), 0.0);
            EXPECT_LE(info.cpu(i).processing(), 100.0);
        }
        EXPECT_GE(info.cpuusage(), 0.0f);
        EXPECT_LE(info.cpuusage(), 100.0f);
    }
    EXPECT_GE(cpu_messages, 2);
}

TEST(SystemStatusGrabber, ProcessorKeptBusyReadsAlmostFullLoad) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Process id 0 means the caller. A container or a task set may withhold processor 0, and then
    // pinning could not work, so the test is skipped rather than failed.
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    if (!CPU_ISSET(0, &allowed)) GTEST_SKIP() << "processor 0 is not available to this process";

    // Made before the runner, so the load is there before the first sample, and destroyed after
    // it, so the load lasts through the final one.
    const Spinner spinner(0);
    ASSERT_TRUE(spinner.pinned());

    Component_runner runner(std::make_shared<System_status_grabber>());
    runner.set("disk_space_measurement_interval", 100.0)
        .set("cpu_usage_measurement_interval", 0.05)
        .set("cpu_usage_measurement_timestep", 0.2);
    ASSERT_TRUE(runner.initialize() && runner.start());
    // Starts below any percentage, so the last check fails if no CPU message came. The highest
    // reading counts because a single sample may be disturbed by other work on the machine.
    double highest = -1.0;
    for (const auto& info : system_infos(runner.wait_for(4))) {
        if (!is_cpu_message(info)) continue;
        ASSERT_GE(info.cpu_size(), 1);
        // Makes sure that entry 0 really is the processor the spinner is pinned to.
        ASSERT_EQ(info.cpu(0).label(), "0");
        highest = std::max(highest, info.cpu(0).processing());
    }
    EXPECT_GT(highest, 90.0);
}

} // namespace
} // namespace tavin::cmp::msg
