// The start-up options of a whole server layer: the pipeline of its file is
// set and started on its own.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "bus_client_fixture.h"
#include "server_layer_fixture.h"
#include "support/log_capture.h"
#include "support/pipeline_definition.h"
#include "support/temp_dir.h"
#include "tavin/lyr/msg/system_v2/scheduler_engine_node.h"
#include "tavin/msg/controlmessages/v1/pipeline_file.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/po/options.h"

namespace tavin::lyr::msg::system_v2 {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
namespace cm = tavin::msg::controlmessages::v1;
using namespace std::chrono_literals;

// Asks the engine over the bus and waits for its reply. The result is -1 when no answer came, so a
// caller that polls can treat it as "not running yet".
int running_state(test::Bus_client& client, util::bus::Node_id engine) {
    const auto answer = client.ask(engine, test::Bus_client::make_request(pbc::GET_RUNNING_STATE, 1));
    if (!answer) return -1;
    return answer->read()
        ->response()
        .GetExtension(pbc::GetRunningStateResponseMessage::GetRunningStateResponse)
        .state();
}

TEST(StartUpPipeline, ServerSetsAndStartsThePipelineOfItsFile) {
    // in -> out, nothing between.
    test::Temp_dir dir;
    auto pipeline = test::make_v2_pipeline();
    test::add_input_pipe(pipeline, 1, "in");
    test::add_output_pipe(pipeline, 2, "out");
    test::add_connection(pipeline, 1, 2, "", "");
    ASSERT_TRUE(cm::write_pipeline_file(pipeline, dir / "start"));
    // Made before the server, so that the records of its set-up are there to print if the pipeline
    // never runs.
    test::Log_capture log;
    // No request to set or start a pipeline is sent in this test; the three options alone must
    // bring it about, 0.3 s after the layer is ready to start it.
    test::Server_layer server({"--v2-pipeline", (dir / "start").string(), "--v2-start-pipeline",
                               "--v2-start-pipeline-delay", "00:00:00.3"});
    test::Bus_client client(server.layer()->bus());
    const auto engine = server.layer()->bus()->node_id_provider().id_of(Scheduler_engine_node::service_id());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int state = -1;
    // The start happens in the background, so the state is polled every 50 ms for at most 10 s,
    // and the last state read is checked afterwards.
    while ((state = running_state(client, engine)) != pbc::GetRunningStateResponseMessage::RUNNINGSTATE_RUNNING &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(state, pbc::GetRunningStateResponseMessage::RUNNINGSTATE_RUNNING) << ::testing::PrintToString(log.texts());
    // The pipe named "out" comes from the file, so finding it shows that this very pipeline was
    // set.
    EXPECT_NE(server.layer()->find_pipe("out"), nullptr);
}

TEST(StartUpPipeline, NegativeStartDelayIsRefusedWhileParsing) {
    EXPECT_THROW(test::parse_program_options({"--v2-start-pipeline-delay", "-00:00:01"}), std::exception);
    // Zero is the smallest delay accepted.
    test::parse_program_options({"--v2-start-pipeline-delay", "00:00:00"});
    // The parsed options are global and would otherwise reach the next test.
    po::variables().clear();
}

} // namespace
} // namespace tavin::lyr::msg::system_v2
