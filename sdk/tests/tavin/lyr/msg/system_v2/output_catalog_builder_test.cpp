/*
 * Checks the catalogue that build_output_catalog() draws from a scheduler engine: one entry for
 * each scheduler pipe, network end and file writer, with the grabbers behind the outgoing ones.
 * Fake component classes are registered in the Component_manager first, then a Pipeline is put
 * together, build() makes an engine from it and catalog_of() returns the result. The fakes only
 * offer properties, since class names and properties are what the catalogue goes by. The last
 * fixture asks a Scheduler_engine_node over the bus instead, after it has set the pipeline by
 * request.
 */
#include "tavin/lyr/msg/system_v2/output_catalog_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bus_client_fixture.h"
#include "support/log_capture.h"
#include "support/pipeline_definition.h"
#include "support/shell.h"
#include "tavin/cmp/component_manager.h"
#include "tavin/cmp/other_component.h"
#include "tavin/cmp/pipe_info.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/cmp/shared_properties.h"
#include "tavin/lyr/msg/system_v2/scheduler_engine_node.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/sch/eng/make_scheduler_engine.h"
#include "tavin/sch/scheduler_engine.h"

namespace tavin::lyr::msg::system_v2 {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
using Entry = pbc::OutputCatalogEntry;

// The properties a test component class offers.
constexpr unsigned branch = 1;
// Bits that are combined with |, so branch | stream_index is 3. A further one needs the next free
// power of two, 64.
constexpr unsigned stream_index = 2;
constexpr unsigned endpoint = 4;
constexpr unsigned writer_behavior = 8;
constexpr unsigned reader_behavior = 16;
constexpr unsigned recording = 32;

// A component that forwards nothing; its class name and properties make it
// a grabber, a writer or a reader in the catalogue's eyes.
class Catalog_component : public cmp::Other_component {
public:
    Catalog_component(const cmp::Component_info& info, unsigned features) : info_(info) {
        if (features & branch) add_property("branch", cmp::make_branch_property(0, std::nullopt).make_property());
        if (features & stream_index)
            add_property("stream_index", cmp::make_string_property(Text("Streams"), Text("Streams."), "1"));
        if (features & endpoint) {
            // These defaults count wherever a pipeline leaves a property out: the writer case
            // below gives no protocol and still expects "tcp".
            add_property("host", cmp::make_string_property(Text("Host"), Text("Host."), "*"));
            add_property("port", cmp::make_unsigned_property(Text("Port"), Text("Port."), 5000));
            add_property("protocol", cmp::make_string_property(Text("Protocol"), Text("Protocol."), "tcp"));
        }
        // Writer and reader use the same property name with different kinds of value, so a class
        // takes at most one of the two bits.
        if (features & writer_behavior)
            add_property("network_behavior", cmp::make_writer_network_behavior_property(
                                                 cmp::Writer_network_behavior::Publish_subscribe_fast)
                                                 .make_property());
        if (features & reader_behavior)
            add_property("network_behavior",
                         cmp::make_reader_network_behavior_property(cmp::Reader_network_behavior::Pull).make_property());
        if (features & recording) {
            add_property("recording_location_directory",
                         cmp::make_recording_location_directory_property(cmp::writer_kind, cmp::Directory_path("/rec"))
                             .make_property());
            // The default "stem" is what the catalogue shows when the pipeline sets no stem, as in
            // the SHA-256 case.
            add_property("filename_stem", cmp::make_filename_stem_property(cmp::writer_kind, "stem").make_property());
        }
    }
    const cmp::Component_info& get_component_info() const override { return info_; }

private:
    // A reference and not a copy: the info must outlive the component, which is why add() stores
    // it in infos.
    const cmp::Component_info& info_;
};

cmp::Component_info make_info(const std::string& class_name, bool input, bool output) {
    cmp::Component_info::Pipe_map inputs, outputs;
    // The names "in" and "out" are also the defaults of Pipeline::connect(), so the two places
    // have to agree.
    if (input) inputs.emplace("in", cmp::Pipe_info({"any"}, Text("In"), Text("Anything.")));
    if (output) outputs.emplace("out", cmp::Pipe_info({"any"}, Text("Out"), Text("Anything.")));
    return cmp::Component_info(class_name, std::move(inputs), std::move(outputs), cmp::Processing_mode::Concurrent,
                               Text("Test"), Text("Test component."), {}, "");
}

// Registers the test classes in the process component manager while it
// lives; a network writer lacking "network_behavior" on request.
class OutputCatalogTest : public ::testing::Test {
protected:
    // Runs before each test body, so the classes are known before any pipeline is built from their
    // names.
    void SetUp() override { register_classes(true); }

    // Can be called a second time to swap the network writer, but the caller must let go of the
    // manager first.
    void register_classes(bool writer_has_behavior) {
        manager = cmp::Component_manager::get_instance();
        add("tavin::test::Grabber", false, true, branch | stream_index);
        add("tavin::test::Plain_grabber", false, true, branch);
        add("tavin::test::Relay", true, true, 0);
        // Without the bit the property does not exist at all, which is different from an empty
        // value.
        add(cmp::network_writer_type_name(), true, false, endpoint | (writer_has_behavior ? writer_behavior : 0u));
        add(cmp::network_reader_type_name(), false, true, endpoint | reader_behavior);
        add(cmp::base_type_writer_type_name(), true, false, recording);
        add(cmp::base_type_writer_sha256_type_name(), true, false, recording);
    }

    void add(const std::string& class_name, bool input, bool output, unsigned features) {
        // Shared between the factory below and infos, because every component made from it refers
        // to this very object.
        auto info = std::make_shared<cmp::Component_info>(make_info(class_name, input, output));
        manager->register_built_in_component(
            *info, [info, features] { return std::make_shared<Catalog_component>(*info, features); });
        infos.push_back(info);
    }

    std::shared_ptr<cmp::Component_manager> manager;
    std::vector<std::shared_ptr<cmp::Component_info>> infos;
};

// Wraps the protobuf pipeline so that calls can be chained. connect() takes the ids of components
// and of scheduler pipes alike, so these must not clash: the tests number components from 1 and
// pipes from 100.
struct Pipeline {
    pbc::Pipeline pipeline = test::make_v2_pipeline();

    Pipeline& output(int id, const std::string& name) {
        test::add_output_pipe(pipeline, id, name);
        return *this;
    }
    Pipeline& input(int id, const std::string& name) {
        test::add_input_pipe(pipeline, id, name);
        return *this;
    }
    Pipeline& component(int id, const std::string& name, const std::string& type,
                        const std::map<std::string, std::string>& properties = {}) {
        test::add_component(pipeline, id, name, type, properties);
        return *this;
    }
    // A pipe id is left out for scheduler pipes.
    Pipeline& connect(int from, int to, const std::string& from_pipe = "out", const std::string& to_pipe = "in") {
        test::add_connection(pipeline, from, to, from_pipe, to_pipe);
        return *this;
    }
};

// Can return null, after it has recorded a failure with the reason the engine maker gave, so
// callers check the result.
std::shared_ptr<sch::Scheduler_engine> build(const pbc::Pipeline& pipeline) {
    std::string failure;
    auto engine = sch::eng::make_scheduler_engine(pipeline, true, po::Enable_option::Off,
                                                  boost::posix_time::seconds(5), 10, &failure);
    EXPECT_NE(engine, nullptr) << failure;
    return engine;
}

pbc::OutputCatalog catalog_of(const pbc::Pipeline& pipeline) {
    pbc::OutputCatalog catalog;
    const auto engine = build(pipeline);
    // After a failed build the catalogue stays empty, but the test fails all the same through the
    // check in build().
    if (engine) build_output_catalog(engine->data(), catalog);
    return catalog;
}

// Expected addresses contain the name of the machine the test runs on; the line break that the
// command prints has to be removed.
std::string host_name() {
    auto result = test::shell("hostname");
    while (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
    return result.out;
}

struct Grabber {
    std::string name, type;
    std::vector<std::string> streams;
    std::uint32_t distance;
};

void expect_grabbers(const Entry& entry, const std::vector<Grabber>& expected) {
    // Comes first because it keeps expected[i] in range below. A failure here leaves only this
    // function, not the calling test.
    ASSERT_EQ(entry.grabbers_size(), static_cast<int>(expected.size()));
    for (int i = 0; i < entry.grabbers_size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        // Compared by position, so the order of the grabbers is part of what is checked.
        const auto& grabber = entry.grabbers(i);
        EXPECT_EQ(grabber.name(), expected[i].name);
        EXPECT_EQ(grabber.type(), expected[i].type);
        EXPECT_EQ(std::vector<std::string>(grabber.streamindices().begin(), grabber.streamindices().end()),
                  expected[i].streams);
        // An unset field would read as its default value, so its presence is checked separately.
        EXPECT_TRUE(grabber.has_distancetoentry());
        EXPECT_EQ(grabber.distancetoentry(), expected[i].distance);
    }
}

std::map<std::string, std::string> options_of(const Entry& entry) {
    std::map<std::string, std::string> options;
    // If a key came twice, emplace() would keep the first value.
    for (const auto& option : entry.options()) options.emplace(option.key(), option.value());
    return options;
}

TEST_F(OutputCatalogTest, ListsPipesWithTheGrabbersThatFeedThemAndHowFar) {
    // g1 -> relay -> out; g2 stands alone; in -> relay.
    Pipeline p;
    // The value is split at each comma and the empty piece is kept: "1,7,,x" gives "1", "7", ""
    // and "x".
    p.input(100, "in").output(101, "out").component(1, "g1", "tavin::test::Grabber", {{"stream_index", "1,7,,x"}});
    p.component(2, "relay", "tavin::test::Relay").component(3, "g2", "tavin::test::Plain_grabber");
    p.connect(1, 2).connect(100, 2, "", "in").connect(2, 101, "out", "");
    const auto catalog = catalog_of(p.pipeline);
    ASSERT_TRUE(catalog.IsInitialized());
    ASSERT_EQ(catalog.entries_size(), 2);
    // Looked up by name, so the test does not fix the order of the entries. The pointers lead into
    // the catalogue, which must not change meanwhile.
    std::map<std::string, const Entry*> by_name;
    for (const auto& entry : catalog.entries()) by_name[entry.name()] = &entry;
    ASSERT_TRUE(by_name.count("in") && by_name.count("out"));
    const Entry& in = *by_name["in"];
    EXPECT_EQ(in.url(), "tavin:/pipe");
    EXPECT_EQ(in.direction(), Entry::INCOMING);
    // Grabbers are listed for outgoing entries only; this pipe feeds the relay and has none.
    EXPECT_EQ(in.grabbers_size(), 0);
    const Entry& out = *by_name["out"];
    EXPECT_EQ(out.url(), "tavin:/pipe");
    EXPECT_EQ(out.direction(), Entry::OUTGOING);
    // The distance counts connections: g1 to relay and relay to out make 2. The unconnected g2 is
    // still listed, with the distance that marks it as out of reach and with no streams, as its
    // class lacks "stream_index".
    expect_grabbers(out, {{"g1", "tavin::test::Grabber", {"1", "7", "", "x"}, 2},
                          {"g2", "tavin::test::Plain_grabber", {}, unreachable_distance}});
}

TEST_F(OutputCatalogTest, DescribesNetworkAndFileEndpoints) {
    const struct {
        std::string type;
        std::map<std::string, std::string> properties;
        std::string url;
        Entry::DirectionEnum direction;
        // A value set in the pipeline is shown as written, "Push", while the reader's default
        // comes out as "pull".
        std::map<std::string, std::string> options;
        // False for the reader, where g stays unconnected and no grabber may be listed, not even
        // as out of reach.
        bool grabbers;
    } cases[] = {
        {cmp::network_writer_type_name(),
         {{"host", "*"}, {"port", "5000"}, {"network_behavior", "Push"}},
         "tcp://" + host_name() + ":5000",
         Entry::OUTGOING,
         {{"network_behavior", "Push"}},
         true},
        {cmp::network_reader_type_name(),
         {{"host", "10.1.2.3"}, {"port", "6001"}, {"protocol", "ws"}},
         "ws://" + host_name() + ":6001",
         Entry::INCOMING,
         {{"network_behavior", "pull"}},
         false},
        {cmp::base_type_writer_type_name(),
         {{"recording_location_directory", "/srv/rec"}, {"filename_stem", "front"}},
         "tavin:/location//srv/rec",
         Entry::OUTGOING,
         {{"filename_stem", "front"}},
         true},
        {cmp::base_type_writer_sha256_type_name(),
         {{"recording_location_directory", "rec/day 1"}},
         "tavin:/location/rec/day 1",
         Entry::OUTGOING,
         {{"filename_stem", "stem"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Pipeline p;
        p.component(1, "g", "tavin::test::Plain_grabber").component(2, "end", c.type, c.properties);
        if (c.grabbers) p.connect(1, 2);
        const auto catalog = catalog_of(p.pipeline);
        // The grabber is a component of the same pipeline but gets no entry of its own.
        ASSERT_EQ(catalog.entries_size(), 1);
        const Entry& entry = catalog.entries(0);
        EXPECT_EQ(entry.url(), c.url);
        EXPECT_EQ(entry.direction(), c.direction);
        EXPECT_EQ(entry.name(), "end");
        EXPECT_EQ(options_of(entry), c.options);
        if (c.grabbers)
            expect_grabbers(entry, {{"g", "tavin::test::Plain_grabber", {}, 1}});
        else
            EXPECT_EQ(entry.grabbers_size(), 0);
    }
}

TEST_F(OutputCatalogTest, EngineWithoutVerticesGivesAnEmptyCatalog) {
    EXPECT_EQ(catalog_of(Pipeline().pipeline).entries_size(), 0);
}

TEST_F(OutputCatalogTest, WriterWithoutBehaviourKeepsItsEntryAndThrows) {
    // SetUp() has already registered a writer that has the property. Letting go of the manager
    // comes first, so that the same class names can be registered anew.
    manager.reset();
    register_classes(false);
    Pipeline p;
    p.output(101, "out").component(1, "w1", cmp::network_writer_type_name()).component(2, "g", "tavin::test::Plain_grabber");
    p.connect(2, 101, "out", "");
    // Uses build() and not catalog_of(), because the catalogue has to be looked at after the
    // exception.
    const auto engine = build(p.pipeline);
    ASSERT_NE(engine, nullptr);
    pbc::OutputCatalog catalog;
    EXPECT_THROW(build_output_catalog(engine->data(), catalog), std::bad_optional_access);
    // The entry is added before its options are read, so it stays behind without any, and the pipe
    // "out" has not been reached. A caller that catches the exception must therefore discard the
    // catalogue.
    ASSERT_EQ(catalog.entries_size(), 1);
    EXPECT_EQ(catalog.entries(0).name(), "w1");
    EXPECT_EQ(catalog.entries(0).options_size(), 0);
}

// The engine node answers GET_OUTPUT_CATALOG from the running engine.
class EngineNodeCatalogTest : public OutputCatalogTest {
protected:
    Control_message_safe ask_catalog() {
        return client.ask(node.node_id(), test::Bus_client::make_request(pbc::GET_OUTPUT_CATALOG, 9));
    }
    // The catalogue is drawn from the running engine, so a test has to call this before
    // ask_catalog().
    void set_pipeline(const pbc::Pipeline& pipeline) {
        auto request = test::Bus_client::make_request(pbc::SET_PIPELINE, 1);
        *request->write()->mutable_request()->MutableExtension(pbc::SetPipelineRequestMessage::SetPipelineRequest)
             ->mutable_pipeline() = pipeline;
        const auto answer = client.ask(node.node_id(), request);
        ASSERT_NE(answer, nullptr);
        ASSERT_EQ(answer->read()->response().errors_size(), 0);
    }
    static const pbc::OutputCatalog& catalog_in(const pbc::MessageBase& message) {
        // The reference points into the message, so the reader must be kept while the catalogue is
        // used.
        return message.response().GetExtension(pbc::GetOutputCatalogResponseMessage::GetOutputCatalogResponse).catalog();
    }

    std::shared_ptr<sys::System_bus> bus = std::make_shared<sys::System_bus>();
    Scheduler_engine_node node;
    test::Bus_client client{bus};
    // The value is never read; the initialiser is there to run code. It stands last because it
    // needs the bus and the node, and it sets the option before the node joins the bus.
    bool registered = [this] {
        node.synchronous_option.value = true;
        node.register_on(bus);
        return true;
    }();
};

TEST_F(EngineNodeCatalogTest, AnswersWithTheCatalogAndLogsIt) {
    Pipeline p;
    p.output(101, "out").component(1, "g", "tavin::test::Plain_grabber").connect(1, 101, "out", "");
    set_pipeline(p.pipeline);
    // Starts after the pipeline is set, so only the catalogue request can have written the
    // expected line.
    test::Log_capture log;
    const auto answer = ask_catalog();
    ASSERT_NE(answer, nullptr);
    const auto reader = answer->read();
    EXPECT_EQ(reader->response().errors_size(), 0);
    const auto& catalog = catalog_in(*reader);
    ASSERT_EQ(catalog.entries_size(), 1);
    expect_grabbers(catalog.entries(0), {{"g", "tavin::test::Plain_grabber", {}, 1}});
    // The expected text is made from the answer itself, so the log and the client must have got
    // the same catalogue.
    EXPECT_TRUE(test::logged(log, log::Severity::Debug,
                             "Scheduler engine node: Output catalog:\n" + catalog.DebugString()))
        << ::testing::PrintToString(log.texts());
}

TEST_F(EngineNodeCatalogTest, ComponentLackingAPropertyIsAnsweredWithTheReason) {
    manager.reset();
    register_classes(false);
    Pipeline p;
    p.component(1, "w1", cmp::network_writer_type_name());
    // The missing property does not keep the pipeline from being set; it shows only when the
    // catalogue is asked for.
    set_pipeline(p.pipeline);
    const auto answer = ask_catalog();
    ASSERT_NE(answer, nullptr) << "answered promptly, not left to time out";
    const auto reader = answer->read();
    ASSERT_EQ(reader->response().errors_size(), 1);
    // The node catches the exception of the builder and names the component and the property in
    // its place.
    EXPECT_EQ(reader->response().errors(0).description(), "Component 'w1' has no property \"network_behavior\".");
    EXPECT_EQ(catalog_in(*reader).entries_size(), 0) << "no half catalogue";
    // The required fields must be present in an error answer too, or it could not be parsed by the
    // client.
    EXPECT_TRUE(reader->IsInitialized());
}

} // namespace
} // namespace tavin::lyr::msg::system_v2
