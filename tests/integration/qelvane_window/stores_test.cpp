// The stores in the running program, on its own local system: a pipeline
// of the built-in System Status and Timer components and an input "Head
// command" routed to an output. The probe beside the window starts it,
// reads the disks the store shows, presses "Stop" through the PTZ action
// and toggles recording.

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "../qelvane/qelvane_fixture.h"
#include "support/free_port.h"
#include "support/network_namespace.h"
#include "support/pipeline_definition.h"
#include "support/test_extensions.h"
#include "tavin/msg/controlmessages/v1/pipeline_file.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

const std::string here = std::string(TAVIN_SOURCE_DIR) + "/tests/integration/qelvane_window";

fs::path write_status_pipeline(const fs::path& path) {
    auto pipeline = make_v2_pipeline();
    add_component(pipeline, 1, "System Status", "tavin::cmp::msg::System_status_grabber",
                  {{"disk_space_measurement_interval", "0.5"}});
    add_output_pipe(pipeline, 2, "output");
    add_component(pipeline, 3, "Timer", "tavin::cmp::msg::Timer_component");
    add_output_pipe(pipeline, 4, "ticks");
    add_input_pipe(pipeline, 5, "Head command");
    add_output_pipe(pipeline, 6, "head feedback");
    add_connection(pipeline, 1, 2, "output-pipe", "");
    add_connection(pipeline, 3, 4, "output", "");
    add_connection(pipeline, 5, 6, "", "");
    EXPECT_TRUE(msg::controlmessages::v1::write_pipeline_file(pipeline, path));
    return path;
}

// The value of each "PROBE <step> <json>" line, by step (the first one).
std::map<std::string, std::string> probe_lines(const std::string& out) {
    std::map<std::string, std::string> found;
    const std::regex line("PROBE (\\w+) (.*?)( \\(|\n)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        found.emplace((*it)[1], (*it)[2]);
    return found;
}

// The used share of the file system at the path, as df gives it.
double df_used_share(const std::string& path) {
    const auto df = shell("df -B1 --output=size,avail " + shell_quote(path) + " | tail -1");
    std::istringstream values(df.out);
    double size = 0, available = 0;
    values >> size >> available;
    return size > 0 ? (size - available) / size : -1;
}

class QelvaneStoresTest : public QelvaneTest {
protected:
    QelvaneStoresTest() { environment.clear(); }
    const std::uint16_t port = free_tcp_port_pair();
};

TEST_F(QelvaneStoresTest, StatusPtzAndRecordingThroughTheStores) {
    TAVIN_IN_NETWORK_NAMESPACE();  // the program binds the ports it is given
    const auto pipeline = write_status_pipeline(dir.path() / "status.tvp");
    std::ifstream in(here + "/stores_probe.qml.in");
    std::string probe((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    probe = std::regex_replace(probe, std::regex("@PIPELINE_URL@"), "file://" + pipeline.string());
    const auto probe_file = dir.path() / "stores_probe.qml";
    std::ofstream(probe_file) << probe;
    // The test extension's pass-through transformer stands for the
    // transformers the program's extensions bring to its sources.
    const auto extensions = dir.path() / "extensions";
    write_extension_settings(extensions / "one", R"({"enabled": true})");
    install_test_extension(extensions / "one", "tavin_test_extension");

    const auto program = start_program(fs::path(TAVIN_BINARY_DIR) / "bin" / "qelvane_at_url",
                                       {"file://" + probe_file.string(), "--log-to-stdout", "Debug", "--extensions-path", extensions.string(),
                                        "--v2-ser-net-url", "tcp://127.0.0.1:" + std::to_string(port),
                                        "--v2-discovery", "off", "--discoverer-service", "off"});
    const int exit_code = program->wait(seconds(60));
    const auto out = program->all_output();
    EXPECT_EQ(exit_code, 0) << out;
    const auto probe_out = probe_lines(out);

    ASSERT_TRUE(probe_out.count("disks")) << out;
    const auto disks = QJsonDocument::fromJson(QByteArray::fromStdString(probe_out.at("disks"))).object();
    ASSERT_FALSE(disks.isEmpty()) << probe_out.at("disks");
    for (auto it = disks.begin(); it != disks.end(); ++it) {
        const double expected = df_used_share(it.key().toStdString());
        EXPECT_NEAR(it.value().toDouble(), expected, 0.01) << it.key().toStdString();
    }
    ASSERT_TRUE(probe_out.count("feedback")) << out;
    EXPECT_EQ(probe_out.at("feedback"), "\"Stop\"");
    EXPECT_NE(out.find("PROBE recording true"), std::string::npos) << out;
    EXPECT_NE(out.find("PROBE recording false"), std::string::npos) << out;
}

} // namespace
} // namespace tavin::test
