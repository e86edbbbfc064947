// The base-type file writer plug-in inside a running engine: envelopes fed
// into an engine input pipe are recorded into the directories the recording
// manager makes, across a rollover, and play back in order.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gtest/gtest.h>

#include "support/command.h"
#include "support/temp_dir.h"
#include "tavin/cmp/component_manager.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/core/system_kind.h"
#include "tavin/msg/container/v1/recording_location_reader.h"
#include "tavin/msg/container/v1/time_stamp.h"
#include "tavin/msg/controlmessages/v1/pipeline.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/sch/eng/make_scheduler_engine.h"
#include "tavin/sch/scheduler_data.h"
#include "tavin/sch/scheduler_engine.h"
#include "tavin/sch/scheduler_pipe.h"
#include "tavin/util/rec/recording_manager.h"
#include "tavin/util/rec/recording_manager_singleton.h"

namespace {

namespace fs = std::filesystem;
namespace pb = tavin::pb::controlmessages::v1;
namespace pbc = tavin::pb::container::v1;
namespace rec = tavin::util::rec;
using namespace tavin::msg::container::v1;

// Wraps a message with one time coordinate in the two layers an engine pipe carries. The stamp is
// the only thing that differs between envelopes, and the test reads it back by its UtcEpoch format
// to identify them.
tavin::cmp::Message_ptr envelope(std::uint64_t stamp) {
    auto message = std::make_shared<pbc::BaseType>();
    message->set_sourceid("grabber");
    auto* coordinate = message->add_coordinates();
    coordinate->set_mytype(pbc::coordinates::Coordinate::Time);
    // The extension is created inside the coordinate, which keeps ownership; the pointer is only
    // for filling it in.
    auto* time = coordinate->MutableExtension(pbc::coordinates::Time::coordinate);
    time->set_source(pbc::coordinates::Time::Grabber);
    time->set_stamp(stamp);
    time->set_format(pbc::coordinates::Time::UtcEpoch);
    return std::make_shared<tavin::cmp::msg::Base_type_safe_message>(
        std::make_shared<tavin::cmp::msg::Base_type_safe>(std::move(message)));
}

// Describes the smallest graph that records: one input pipe feeding one writer component. The
// connection refers to both by id, so 1000 and 1 must agree with the ids set on the pipe and the
// component.
pb::Pipeline writer_pipeline(const fs::path& location) {
    auto pipeline = *tavin::msg::controlmessages::v1::make_pipeline(tavin::System_kind::System_v2);
    auto& settings = tavin::msg::controlmessages::v1::mutable_recording_settings(pipeline);
    auto& in = *settings.add_pipelineinputpipes();
    in.set_id(1000);
    in.set_name("in");
    auto& writer = *settings.add_pipelinecomponents();
    writer.set_id(1);
    writer.set_name("writer");
    writer.set_componenttype("tavin::cmp::plg::diskio::file_writer::base_type_writer::Base_type_writer");
    auto* directory = writer.add_properties();
    directory->set_key("recording_location_directory");
    directory->add_values()->set_stringvalue(location.string());
    auto* stem = writer.add_properties();
    stem->set_key("filename_stem");
    // The reader in the test is given the same stem and must be changed together with this one.
    stem->add_values()->set_stringvalue("cam");
    auto& connection = *settings.add_pipelinecomponentconnections();
    connection.set_fromid(1000);
    connection.set_toid(1);
    connection.set_order(0);
    connection.set_threadmode(pb::PipelineComponentConnection::UNKNOWN);
    connection.set_topipeid("input");
    return pipeline;
}

TEST(BaseTypeWriter, RecordsAnEngineInputAcrossARolloverIntoDirectoriesThatPlayInOrder) {
    tavin::test::Temp_dir dir;
    const auto manager = rec::Recording_manager_singleton::instance();
    const auto components = tavin::cmp::Component_manager::get_instance();
    // Must come before the engine is made, because the pipeline names the writer by its class and
    // that class comes from a plug-in.
    components->load_plugins({fs::path(tavin::test::binary_root()) / "plugins" / "diskio"});

    const auto engine = tavin::sch::eng::make_scheduler_engine(writer_pipeline(dir.path()), true,
                                                               tavin::po::Enable_option::Off,
                                                               boost::posix_time::seconds(5), 16);
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->start(), 1);
    tavin::sch::Scheduler_pipe::Source_signal input;
    const auto& graph = engine->data();
    // The name is the one given to the input pipe in writer_pipeline. Once connected, each call of
    // the signal feeds one message into the engine.
    ASSERT_TRUE(graph.get_pipe(graph.find_pipe("in").value())->connect_source(input));

    // A location of the test's own that asks for the rollover.
    const auto asking = std::make_shared<rec::Recording_location_bus>();
    // Lies in the same parent directory as the writer's output, so the directory count below has
    // to leave it out.
    fs::create_directory(dir / "other");
    rec::Recording_location::Settings settings;
    settings.bus = asking;
    settings.path = dir / "other";
    settings.query_handlers = {[](const std::vector<std::string>&) { return 1; }};
    ASSERT_TRUE(manager->add_location(settings));

    input(envelope(1));  // not recording yet
    manager->start_recording();
    for (std::uint64_t stamp = 2; stamp <= 5; ++stamp) input(envelope(stamp));
    // The rollover happens here: stamps 2 to 5 belong to the first directory and 6 to 9 to the
    // second.
    manager->step();
    for (std::uint64_t stamp = 6; stamp <= 9; ++stamp) input(envelope(stamp));
    manager->stop_recording();
    // The engine is still running at this point, so only the stopped recording keeps this envelope
    // out of the files.
    input(envelope(10));  // stopped
    engine->stop();
    manager->remove_location(dir / "other");

    std::vector<fs::path> directories;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename() != "other") directories.push_back(entry.path());
    // One directory comes from the start of recording and one from the rollover.
    ASSERT_EQ(directories.size(), 2u);

    Recording_location_reader reader(dir.path(), std::nullopt, "cam");
    EXPECT_EQ(reader.rescan(), 2);
    // Zero is earlier than every recorded stamp, so playback begins with the first message.
    ASSERT_TRUE(reader.seek(stamp_to_time(0)));
    std::vector<std::uint64_t> played;
    while (const auto message = reader.read_next())
        played.push_back(find_time_stamp(message->coordinates(), pbc::coordinates::Time::UtcEpoch).value());
    // Stamps 1 and 10 fell outside the recording. The unbroken run from 2 to 9 shows that the
    // rollover neither lost nor repeated a message.
    EXPECT_EQ(played, (std::vector<std::uint64_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    const auto intervals = reader.time_intervals();
    // Stops the test here on a wrong count, since the next lines index both intervals.
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_EQ(time_to_stamp(intervals[0].last), 5u);
    EXPECT_EQ(time_to_stamp(intervals[1].first), 6u);
}

} // namespace
