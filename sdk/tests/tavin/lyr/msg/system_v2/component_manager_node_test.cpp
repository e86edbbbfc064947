/*
 * Tests the node that answers LIST_PIPELINE_COMPONENTS and LOAD_COMPONENTS over the system bus and
 * sends component descriptions as events. Most tests build a Fixture, send requests through its
 * bus client and read two streams: answers collected by the client and events collected from the
 * node's signal. Behind the node stands the component manager, a singleton that tests also reach
 * directly to register extra factories or to read the resulting list. A listing fills a cache and
 * a load empties it, so the order of requests decides whether an answer is empty or complete.
 * Tests of the background job steer its timing with factories that block.
 */
#include "tavin/lyr/msg/system_v2/component_manager_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "bus_client_fixture.h"
#include "tavin/cmp/common_properties.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/nothing_within.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tavin/cmp/component_manager.h"
#include "tavin/cmp/selector_component.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/pb/controlmessages/v1/PipelineComponentPlugin.pb.h"

namespace tavin::lyr::msg::system_v2 {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
namespace fs = std::filesystem;

// The library itself lies one level further down, in "deeper", so loading from this root also
// exercises the descent into subdirectories.
const fs::path plugin_root = fs::path(TAVIN_BINARY_DIR) / "test_plugins" / "nested";

// Keeps the order of the entries, so a comparison with built_ins checks order and duplicates as
// well as presence.
std::vector<std::string> names(const cmp::Component_manager::Entries& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.info.class_name());
    return result;
}

// In registration order.
const std::vector<std::string> built_ins{
    "tavin::cmp::Selector_component", "tavin::cmp::Synchronization_component",
    "tavin::cmp::msg::Constant_ascii",
    "tavin::cmp::msg::Constant_value",
    "tavin::cmp::msg::Coordinate_combiner_component",
    "tavin::cmp::msg::Disk_cleaner_component",
    "tavin::cmp::msg::Gate_component",
    "tavin::cmp::msg::Inverter_component",
    "tavin::cmp::msg::Not_component",
    "tavin::cmp::msg::Numerical_binary_operator_component",
    "tavin::cmp::msg::Ptz_button_mapper",
    "tavin::cmp::msg::Ptz_button_sensor",
    "tavin::cmp::msg::Real_to_logical_component",
    "tavin::cmp::msg::Sensor_filter_component",
    "tavin::cmp::msg::Matrix_filter_component",
    "tavin::cmp::msg::Signal_generator",
    "tavin::cmp::msg::Source_id_renamer_component",
    "tavin::cmp::msg::Stream_desequencer_component",
    "tavin::cmp::msg::System_status_grabber",
    "tavin::cmp::msg::Timer_component",
    "tavin::cmp::msg::Toggle_component",
};

// Plain copy of the two event fields the tests compare, so that no message needs to stay open for
// reading afterwards.
struct Loaded_event {
    std::string name;
    bool done;
};

// Turns collected messages into comparable values, in order of arrival. It also checks for each
// message that it carries exactly one event of the expected type, so callers need to look at name
// and done alone.
std::vector<Loaded_event> loaded_events(const std::vector<Control_message_safe>& events) {
    std::vector<Loaded_event> result;
    for (const auto& event : events) {
        const auto reader = event->read();
        EXPECT_EQ(reader->events_size(), 1);
        const auto& loaded = reader->events(0).componentpropertiesloadedevent();
        EXPECT_EQ(reader->events(0).type(), pbc::events::COMPONENT_PROPERTIES_LOADED);
        // An absent done field counts as false, so a sender may leave the flag out on all entries
        // but the last.
        result.push_back({loaded.component().name(), loaded.has_done() && loaded.done()});
    }
    return result;
}

// Wires a node, a bus and a client together for one test. Members are built from top to bottom and
// destroyed from bottom to top, and both directions matter here.
struct Fixture {
    Fixture() {
        node = std::make_unique<Component_manager_node>();
        node->register_on(bus);
        // The slot keeps this, so a Fixture has to stay at the same address for as long as its
        // node can emit.
        node->event_signal().connect([this](const Control_message_safe& event) { events.put(event); });
    }
    // Sends a request without further content to the node and hands back the answer; callers check
    // the result before they read it.
    Control_message_safe ask(pbc::MessageType type) {
        return client.ask(node->node_id(), test::Bus_client::make_request(type));
    }

    // The collector outlives the node, whose job may still be emitting.
    test::Collector<Control_message_safe> events;
    // Has to stand above the client, whose initialiser takes the bus.
    std::shared_ptr<sys::System_bus> bus = std::make_shared<sys::System_bus>();
    test::Bus_client client{bus};
    // Declared last and therefore destroyed first, while the bus, the client and the collector
    // still exist. Being a pointer, it can also be reset early by a test that examines
    // destruction.
    std::unique_ptr<Component_manager_node> node;
};

// Starts from a manager that already holds a plug-in, so the comparison with built_ins shows two
// things: making a node drops what was loaded before, and making another adds no duplicates.
TEST(ComponentManagerNode, RegistersTheBuiltInsOnceAndStartsWithoutPlugins) {
    auto manager = cmp::Component_manager::get_instance();
    manager->load_plugins({plugin_root});
    // The exact count proves that the plug-in was found and also demands that no built-ins are
    // registered yet; otherwise the checks below would say nothing about the node's constructor.
    ASSERT_EQ(manager->get_component_infos().size(), 1u);

    Component_manager_node first;
    const auto all = [](const cmp::Component_info&) { return true; };
    EXPECT_EQ(names(manager->find_factories(all)), built_ins);
    // A node that replaces another is made while the old one lives.
    Component_manager_node second;
    // Still the same 21 names. A second round of registration that appended would give 42.
    EXPECT_EQ(names(manager->find_factories(all)), built_ins);
}

// The catalogue as pipelines and the operator's screens know it: type name,
// pipe ids, property ids in declaration order, display name, processing
// mode, keyword and description text of each built-in message component.
TEST(ComponentManagerNode, BuiltInCatalogueMatchesItsDescriptions) {
    using Mode = cmp::Processing_mode;
    // Expected description of one component. Pipe ids are sets because their order is not
    // compared, while properties are a vector because theirs is.
    struct Row {
        const char* type;
        std::set<std::string> inputs, outputs;
        std::vector<std::string> properties;
        const char* display_name;
        Mode mode;
        const char* keyword;
        const char* description;
    };
    // Rows follow the registration order, beginning with the third built-in. The texts are
    // compared character by character, line breaks and double spaces included, so a change of
    // wording in a component has to be repeated here.
    const std::vector<Row> rows{
        {"Constant_ascii", {"input"}, {"output"}, {"ascii buffer id", "sensor index id", "newline"}, "Constant ascii",
         Mode::Concurrent, "Control",
         "Transform a logical one sensor value (> 0.5) to a set ascii buffer."},
        {"Constant_value", {"clk"}, {"output"}, {"name_id", "units_id", "value_id", "type_id"}, "Constant Value",
         Mode::Sequential, "Control",
         "Sends a constant value when triggered."},
        {"Coordinate_combiner_component", {"input"}, {"output"}, {"branch"}, "Coordinate Combiner", Mode::Concurrent,
         "Control",
         "The Coordinate Combiner takes the location data from a GPS or INS source and combines it with data "
         "from another data source (video, sound, etc).\n\nThis is helpful in cases where it is required to know "
         "the location of generated data. An example of this is mobile mapping with which geospatial data is "
         "generated; adding attribute information to location data. The Coordinate Combiner tags location data "
         "to the data streams that reside in the same branch.\n\nTo implement this component, create at least two "
         "Coordinate Combiners. Thenlink the location source to one of the Coordinate Combiners and the data "
         "source to the other. Check that the components are part of the same branch."},
        {"Disk_cleaner_component", {"disk_usage"}, {}, {"cleanup_paths", "minimum_disk_space", "cleanup_policy"},
         "Disk Cleaner", Mode::Sequential, "File System",
         "This component ensures that there is enough disk space available by deleting data from a specified "
         "list of directories.\nWhen writing large amounts of data to a disk, such as when recording, the Disk "
         "Cleaner will ensure that there is enough space available.\n\nA list of paths and minimum allowed "
         "storage amount can be specified. When the storage space falls below the minimum amount,\nit will "
         "delete the files in the set paths according to the specified policy until there is enough space "
         "again.\n\nThis component requires a System Status component to be linked to it."},
        {"Gate_component", {"control", "data"}, {"output"}, {"element_index_id", "open_on_start_id", "single_pass"},
         "Gate", Mode::Sequential, "Control",
         "The Gate can block incoming messages, or let them pass through.\n\n"
         "The Gate has two input pipes.\n"
         "The \u2018Control\u2019 input pipe is used to determine whether to open or close the Gate.\n"
         "The input should be a sensor type message containing a value. If this value is strictly greater "
         "than 0, the Gate will open. If the value is 0 or less, it will close.\n"
         "The \u2018Data\u2019 input pipe is for the message that will be going through the Gate when opened."},
        {"Inverter_component", {"input"}, {"output"}, {}, "Inverter", Mode::Concurrent, "Control",
         "The Inverter reads all values from sensor messages and inverts them.\n\nPositive values will become "
         "negative and vice-versa.\nThe values 25, -19, 0 will become -25, 19, 0, respectively."},
        {"Not_component", {"control"}, {"output"}, {}, "Not", Mode::Concurrent, "Control",
         "The Not component reads the double values from the input sensor message, and reverses these "
         "values.\n\nIf the sensor message contains a double value that is strictly greater than 0 (which "
         "indicates \u2018true\u2019), it makes it 0 (which means \u2018false\u2019).\nThis also works the "
         "other way around, a double value of 0 or less ('false') becomes 1 (\u2018true\u2019)."},
        {"Numerical_binary_operator_component", {"control_pipe", "inputA", "inputB"}, {"output"},
         {"sensor_index_id_A", "sensor_index_id_B", "operation_id", "units_id"}, "Numerical Binary Operator",
         Mode::Sequential, "Control",
         "The Numerical binary operator takes sensor messages on two input pipes (\"A\" and \"B\"). When any "
         "message is send to the \"control\" input pipe, the chosen binary operator is applied to the input."},
        {"Ptz_button_mapper", {"input"}, {"output"}, {"key_values"}, "PTZ Button Mapper", Mode::Concurrent, "PTZ",
         "The PTZ Button Mapper reads PTZ commands from incoming messages and changes the keys of the contained "
         "buttons according to the defined 'Button Maps'.\n\nThis allows the user to rebind buttons to the "
         "requirements of that system."},
        {"Ptz_button_sensor", {"input"}, {"output"}, {"element_index_id", "button_value", "button_ptz_id"},
         "PTZ Button Sensor", Mode::Concurrent, "PTZ",
         "The PTZ Button Sensor converts a PTZ command message with button to a sensor message and "
         "vice-versa.\n\nIf the input message is a PTZ command with a button whose key is \u2018Button "
         "Key\u2019, it will add a sensor to the message with a single 1 value.\n\nOtherwise, if the input "
         "message is a sensor message it will read the value indicated by \u2018Element Index\u2019 from the "
         "first sensor.\nIf that value is strictly greater than 0, it will add a PTZ command to the message "
         "containing a button with key indicated by 'Button Key'."},
        {"Real_to_logical_component", {"input"}, {"output"}, {"threshold_id"}, "Real To Logical", Mode::Concurrent, "Control",
         "The Real To Logical component reads incoming sensor messages and converts the sensor values into\n"
         "logical values by comparing them to a specified threshold value.\n\n"
         "If the sensor values are higher than the threshold they will be converted to 1. If the sensor value "
         "is\nthe same or lower than the threshold,  it will become 0."},
        {"Sensor_filter_component", {"input"}, {"output"}, {"sensor_name_id", "sensor_index_id"}, "Sensor Filter", Mode::Concurrent, "Control",
         "The Sensor Filter reads an incoming message containing sensors,\nand passes only the sensor with the "
         "specified requierments. When Sensor Name is not empty, the sensors with the correct name are let "
         "through.\nElse the sensor at the specified index is let through.\n\nHelpful in scenarios where only "
         "a single sensor is required, such as with the Gate component."},
        {"Matrix_filter_component",
         {"input"},
         {"output"},
         {"sensor_name_id", "sensor_index_id", "row_start_id", "row_end_id", "column_start_id", "column_end_id"},
         "Matrix Filter",
         Mode::Concurrent,
         "Control",
         "The Matrix Filter reads an incoming message containing sensors,\nand passes only the sensor with the "
         "specified requierments. When Sensor Name is not empty, the sensors with the correct name are let "
         "through.\nElse the sensor at the specified index is let through. The matrix in the sensor is filtered "
         "based in the given indices.\n\nHelpful in scenarios where only a single complex sensor is required."},
        {"Signal_generator", {"clk"}, {"output"}, {"name_id", "units_id", "signal_gen_f", "signal_gen_a", "signal_phase"},
         "Signal Generator", Mode::Sequential, "Control",
         "Signal Generator describes the function A * Sin(2pi * f * x + L).\n\n"
         "           The `clk` input is used as a sampling clock."},
        {"Source_id_renamer_component", {"input"}, {"output"}, {"source-id-property"}, "Source ID Renamer",
         Mode::Concurrent, "Control",
         "The Source ID renamer reads an incoming message and modifies the source id.\n."},
        {"Stream_desequencer_component", {"input"},
         {"output_1", "output_2", "output_3", "output_4", "output_5", "output_6", "output_7", "output_8"},
         {"stream_index"}, "Stream Desequencer", Mode::Sequential, "Control",
         "Desequences messages base on stream index."},
        {"System_status_grabber", {}, {"output-pipe"},
         {"disk_space_measurement_interval", "disk_space_paths", "cpu_usage_measurement_interval",
          "cpu_usage_measurement_timestep"},
         "System Status", Mode::Autonomous, "Debug",
         "The disk status grabber periodically checks the system for disk space and CPU usage.\n"
         "This can be used in conjunction with the Disk Cleaner component. See that component for more info.\n"},
        {"Timer_component", {}, {"output"}, {"interval_duration", "output_message_type_id", "payload", "offset_duration"},
         "Timer", Mode::Autonomous, "Debug",
         "The Timer periodically sends messages to components."},
        {"Toggle_component", {"control"}, {"both", "high", "low"}, {"start_with_toggle_to_high_id"}, "Toggle", Mode::Sequential, "Control",
         "The Toggle component changes the used output pipe on each input message.\n\n"
         "The Toggle component alternates between a \u2018High\u2019 and \u2018Low\u2019 state every time it "
         "receives an input message.\n"
         "The state off the component determines which output pipe sends the message. If it has a "
         "\u2018High\u2019 state it will send\n"
         "the message through the High output pipe, and similarly for the Low state.\n"
         "The \u2018Both\u2019 output pipe will always send the message regardless of the Toggle's state."},
    };
    Component_manager_node node;
    auto entries = cmp::Component_manager::get_instance()->find_factories([](const cmp::Component_info&) { return true; });
    // The first two entries, Selector_component and Synchronization_component, live outside
    // tavin::cmp::msg and have no row: 19 rows + 2 = 21 entries. This has to be fatal, because the
    // loop indexes entries by row number.
    ASSERT_EQ(entries.size(), rows.size() + 2);
    // Reduces a pipe map to its ids; the pipes' other data is not compared.
    const auto keys = [](const cmp::Component_info::Pipe_map& pipes) {
        std::set<std::string> ids;
        for (const auto& [id, pipe] : pipes) ids.insert(id);
        return ids;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // Skips the two entries without a row: row 0, Constant_ascii, is matched with entry 2.
        const auto& entry = entries[i + 2];
        SCOPED_TRACE(row.type);
        const auto& info = entry.info;
        EXPECT_EQ(info.class_name(), std::string("tavin::cmp::msg::") + row.type);
        EXPECT_EQ(keys(info.input_pipes()), row.inputs);
        EXPECT_EQ(keys(info.output_pipes()), row.outputs);
        EXPECT_EQ(info.display_name().text, row.display_name);
        EXPECT_EQ(info.processing_mode(), row.mode);
        // Fatal because the next line reads element 0.
        ASSERT_EQ(info.keywords().size(), 1u);
        EXPECT_EQ(info.keywords()[0].display_name.text, row.keyword);
        EXPECT_EQ(info.description().text, row.description);
        // Makes a real instance, since the property ids are read from a component and not from the
        // registered info. The instance must also report the class under which its factory was
        // registered.
        const auto component = entry.factory();
        ASSERT_TRUE(component);
        EXPECT_EQ(component->get_component_info().class_name(), info.class_name());
        auto ids = component->get_property_access().get_property_ids();
        // Takes out the ids shared between components, so a row lists just its own properties. The
        // remaining ids keep their order, which the comparison depends on.
        std::erase_if(ids, [](const std::string& id) { return cmp::get_common_property_ids().contains(id); });
        EXPECT_EQ(ids, row.properties);
    }
}

// Follows the whole life of a listing: an empty answer that starts the job, the events the job
// sends, and later an answer that carries the list itself.
TEST(ComponentManagerNode, ListAnswersAtOnceThenSendsOneEventPerComponentThenAnswersFromTheCache) {
    // Made before the fixture, so it is already recording when the node starts work and is still
    // there when the node is destroyed.
    test::Log_capture capture;
    Fixture fixture;
    const auto first = fixture.ask(pbc::LIST_PIPELINE_COMPONENTS);
    ASSERT_TRUE(first);
    {
        const auto reader = first->read();
        ASSERT_TRUE(reader->has_response());
        // A response without the extension is how the node says that the list is not ready and
        // will arrive as events.
        EXPECT_FALSE(reader->response().HasExtension(pbc::ListPipelineComponentsResponseMessage::ListPipelineComponentsResponse));
    }
    const auto events = loaded_events(fixture.events.wait_for(built_ins.size()));
    ASSERT_EQ(events.size(), built_ins.size());
    for (std::size_t i = 0; i < built_ins.size(); ++i) {
        EXPECT_EQ(events[i].name, built_ins[i]);
        // With 21 built-ins, done has to be false for indexes 0 to 19 and true for index 20.
        EXPECT_EQ(events[i].done, i + 1 == built_ins.size());
    }

    // Once the job is through, the cache answers.
    Control_message_safe second;
    // An answer without the list is tolerated and the question repeated, up to 200 times. If the
    // list never comes, GetExtension yields an empty default message and the size check below
    // fails, so the loop cannot hang the test.
    for (int attempt = 0; attempt < 200; ++attempt) {
        second = fixture.ask(pbc::LIST_PIPELINE_COMPONENTS);
        ASSERT_TRUE(second);
        if (second->read()->response().HasExtension(pbc::ListPipelineComponentsResponseMessage::ListPipelineComponentsResponse)) break;
    }
    const auto& list = second->read()->response().GetExtension(pbc::ListPipelineComponentsResponseMessage::ListPipelineComponentsResponse);
    ASSERT_EQ(list.pipelinecomponentplugins_size(), static_cast<int>(built_ins.size()));
    EXPECT_EQ(list.pipelinecomponentplugins(0).name(), built_ins[0]);
    // The job logs its end after the last event, on its own thread.
    EXPECT_TRUE(test::eventually([&] {
        const auto texts = capture.texts();
        return std::find(texts.begin(), texts.end(), "Done sending component description events.") !=
               texts.end();
    }));
}

// LISTs sent at once right after LOAD_COMPONENTS meet a job that runs
// alone: each answer is empty (it found the cache empty and started the
// job) or the whole list, each component once; as many jobs end with Done
// as answers were empty, and one job's events never mix with another's.
TEST(ComponentManagerNode, ListsSentAtOnceWaitForTheRunningJobWhoseEventsNeverInterleave) {
    // The description job is held while the requests go in, so that they
    // meet it running; every hold is bounded.
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        // Guarded by mutex; true makes callers of pass wait.
        bool held = false;
        // Called from the factory on the job's thread. It returns when the hold is lifted or after
        // 20 seconds, whichever comes first, and ignores which one it was, so a failed test cannot
        // leave the job stuck forever.
        void pass() {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(20), [this] { return !held; });
        }
        // Changes the flag under the lock, so a waiter cannot miss the change between its test of
        // held and its sleep. Notifying after the lock is released lets the woken thread take the
        // mutex at once.
        void set(bool value) {
            {
                std::lock_guard lock(mutex);
                held = value;
            }
            changed.notify_all();
        }
    };
    // Shared, because the factory is handed to the singleton manager and may be kept there longer
    // than this test's local variables live.
    const auto hold = std::make_shared<Hold>();
    cmp::Component_manager::get_instance()->register_built_in_component(
        cmp::Selector_component::component_info(), [hold] {
            hold->pass();
            return std::make_shared<cmp::Selector_component>();
        });
    // One sender is the plain case, in which the single answer must be empty; two and five make
    // requests compete for the running job.
    for (const std::size_t count : {1u, 2u, 5u}) {
        SCOPED_TRACE(count);
        Fixture fixture;
        // Asked from the manager and not taken from built_ins, because this test has registered a
        // factory of its own.
        const auto components = cmp::Component_manager::get_instance()->get_component_infos().size();
        // Empties the cache, so each round starts with a listing that needs a job. Its answer is
        // the first one the client collects.
        const auto loaded = fixture.ask(pbc::LOAD_COMPONENTS);
        ASSERT_TRUE(loaded);
        // Set once the load has been answered, so the load itself can never run into the hold.
        hold->set(true);
        std::vector<std::thread> senders;
        for (std::size_t i = 0; i < count; ++i)
            senders.emplace_back([&fixture, i] {
                // Each sender uses its own message id, 10, 11 and so on, which keeps the requests
                // distinct on the bus.
                auto message = std::make_shared<sys::Message>(
                    test::Bus_client::make_request(pbc::LIST_PIPELINE_COMPONENTS, static_cast<int>(10 + i)));
                // The message is addressed by hand, because ask would wait for its answer while
                // several requests have to be under way together. The client's node id tells the
                // node where to send the reply.
                message->broadcast = false;
                message->node_id = fixture.client.node_id();
                sys::Message_type_extractor::extract(*message);
                EXPECT_TRUE(fixture.client.send_to(fixture.node->node_id(), message));
            });
        // Joining before the hold is lifted ensures that every request has been sent while the job
        // could still be held.
        for (auto& sender : senders) sender.join();
        hold->set(false);
        // One answer per sender plus the one to LOAD_COMPONENTS: with five senders, six answers.
        const auto answers = fixture.client.answers.wait_for(count + 1);
        ASSERT_EQ(answers.size(), count + 1);
        std::size_t empty = 0;
        // Starts at 1 to pass over the answer to LOAD_COMPONENTS, which is not a listing.
        for (std::size_t i = 1; i < answers.size(); ++i) {
            const auto reader = answers[i]->read();
            const auto& extension = pbc::ListPipelineComponentsResponseMessage::ListPipelineComponentsResponse;
            // Each empty answer stands for one job started, so this count later fixes the number
            // of events to expect.
            if (!reader->response().HasExtension(extension)) {
                ++empty;
                continue;
            }
            std::vector<std::string> listed;
            for (const auto& plugin : reader->response().GetExtension(extension).pipelinecomponentplugins())
                listed.push_back(plugin.name());
            EXPECT_EQ(listed.size(), components);
        }
        // The cache was empty when the round began, so the first request served cannot have
        // received the list.
        EXPECT_GE(empty, 1u);
        // Every job sends the whole list in order, then the next one.
        const auto events = loaded_events(fixture.events.wait_for(empty * components, std::chrono::seconds(20)));
        // With 2 empty answers and 21 components, 42 events must arrive. The modulo below then
        // expects event 21 to be the first component again, and done at indexes 20 and 41. Events
        // of two jobs running into each other would break that pattern.
        ASSERT_EQ(events.size(), empty * components);
        const auto infos = cmp::Component_manager::get_instance()->get_component_infos();
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].name, infos[i % components].info.class_name()) << i;
            EXPECT_EQ(events[i].done, i % components + 1 == components) << i;
        }
        // No job is left to send more.
        EXPECT_TRUE(test::nothing_within([&] { return fixture.events.items().size() != events.size(); }));
    }
}

// Registers the first built-in a second time, at the end. A node that found the last entry by
// comparing descriptions would flag the first one too; the flag has to follow from the position.
TEST(ComponentManagerNode, OnlyTheLastEntryIsFlaggedDoneEvenWhenAnEqualOneCameBefore) {
    Fixture fixture;
    auto manager = cmp::Component_manager::get_instance();
    manager->register_built_in_component(cmp::Selector_component::component_info(),
                                         [] { return std::make_shared<cmp::Selector_component>(); });
    // Called directly, without a request over the bus. The callback returns true throughout, and
    // the whole list is sent.
    fixture.node->send_component_descriptions([] { return true; });
    const auto events = loaded_events(fixture.events.wait_for(built_ins.size() + 1));
    ASSERT_EQ(events.size(), built_ins.size() + 1);
    // Makes sure that the situation under test really exists: the first and the last of the 22
    // events carry the same name.
    EXPECT_EQ(events.front().name, events.back().name);
    // Written as i + 1 < size because size() is unsigned and size() - 1 would wrap around for an
    // empty list.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) EXPECT_FALSE(events[i].done);
    EXPECT_TRUE(events.back().done);
}

// Each event triggers a listing request from inside the signal's slot, so the node is entered
// again while it is still emitting.
TEST(ComponentManagerNode, AReceiverOfTheDescriptionsMayAskForTheListOnTheSameThread) {
    Fixture fixture;
    std::atomic<int> listed{0};
    // A second slot beside the fixture's collector, so it runs once for each event as well.
    fixture.node->event_signal().connect([&](const Control_message_safe&) {
        auto message = std::make_shared<sys::Message>(test::Bus_client::make_request(pbc::LIST_PIPELINE_COMPONENTS));
        message->broadcast = false;
        message->node_id = fixture.client.node_id();
        // Passed straight to the node and not through the bus, which keeps the request on the
        // emitting thread; that is the point of the test.
        fixture.node->receive(message);
        // Counted after receive has returned, so the total shows completed requests and not merely
        // attempted ones.
        ++listed;
    });
    // Bounded: a node that emits under its lock never returns from there,
    // so the job runs on a thread of its own that the test does not join.
    auto finished = std::make_shared<std::promise<void>>();
    auto job = finished->get_future();
    std::thread([&fixture, finished] {
        fixture.node->send_component_descriptions([] { return true; });
        finished->set_value();
    }).detach();
    ASSERT_EQ(job.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const int components = static_cast<int>(cmp::Component_manager::get_instance()->get_component_infos().size());
    // With a single component, the request would come during the last event alone, and nothing
    // would show that emitting continues after a nested request.
    ASSERT_GE(components, 2);
    EXPECT_EQ(listed.load(), components);
    // The list was complete before the first event went out.
    const auto answers = fixture.client.answers.wait_for(components);
    // One answer per event, each with the full list. That includes the answer requested during the
    // first event.
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(components));
    for (const auto& answer : answers)
        EXPECT_EQ(answer->read()->response().GetExtension(pbc::ListPipelineComponentsResponseMessage::ListPipelineComponentsResponse)
                      .pipelinecomponentplugins_size(), components);
}

// Fills the cache with the built-ins, loads a plug-in by request and then checks the manager's
// list, the emptied cache and the events of the new listing.
TEST(ComponentManagerNode, LoadComponentsReplacesThePluginsAndEmptiesTheCache) {
    Fixture fixture;
    // The search path is the parent of the directory requested below, so the request lies inside
    // it. Value and is_set are both written by hand, as no option parser runs here.
    fixture.node->search_path_option.value = {boost::filesystem::path(plugin_root.parent_path().string())};
    fixture.node->search_path_option.is_set = true;
    fixture.node->send_component_descriptions([] { return true; });
    // Just the built-ins are announced: setting a search path does not load anything by itself.
    ASSERT_EQ(fixture.events.wait_for(built_ins.size()).size(), built_ins.size());

    auto request = test::Bus_client::make_request(pbc::LOAD_COMPONENTS, 9);
    request->write()->mutable_request()->MutableExtension(pbc::LoadComponentsRequestMessage::LoadComponentsRequest)
        ->add_paths(plugin_root.string());
    const auto answer = fixture.client.ask(fixture.node->node_id(), request);
    ASSERT_TRUE(answer);
    // The answer refers to the request by its message id, the 9 given above.
    EXPECT_EQ(answer->read()->response().responseto(), 9);
    auto expected = built_ins;
    // Plug-ins are listed ahead of the built-ins, so the new name belongs at the front.
    expected.insert(expected.begin(), "tavin::test::Plugin_note_component");
    EXPECT_EQ(names(cmp::Component_manager::get_instance()->get_component_infos()), expected);

    // The cache is empty again: the next listing starts a new job.
    const auto list = fixture.ask(pbc::LIST_PIPELINE_COMPONENTS);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->read()->response().HasExtension(pbc::ListPipelineComponentsResponseMessage::ListPipelineComponentsResponse));
    // The first listing's events, then the new one's.
    const auto events = loaded_events(fixture.events.wait_for(2 * built_ins.size() + 1));
    // The first listing gave 21 events and the second gives 22, 43 in all. Index 21 is therefore
    // the start of the second listing, where the plug-in comes first.
    ASSERT_EQ(events.size(), 2 * built_ins.size() + 1);
    EXPECT_EQ(events[built_ins.size()].name, "tavin::test::Plugin_note_component");
    EXPECT_TRUE(events.back().done);
}

// Sends a load request with the given paths and returns the answer. An empty vector produces a
// request without paths, which unloads the plug-ins.
Control_message_safe load(Fixture& fixture, const std::vector<fs::path>& paths) {
    auto request = test::Bus_client::make_request(pbc::LOAD_COMPONENTS, 3);
    auto* load = request->write()->mutable_request()->MutableExtension(pbc::LoadComponentsRequestMessage::LoadComponentsRequest);
    for (const auto& path : paths) load->add_paths(path.string());
    return fixture.client.ask(fixture.node->node_id(), request);
}

// Runs each case against its own node with one search path. Refusals are compared by their exact
// text, and the manager's list shows whether the load took effect.
TEST(ComponentManagerNode, LoadComponentsTakesOnlyPathsInsideTheSearchPathsUnlessUnrestricted) {
    test::Temp_dir dir;
    const auto root = dir / "plugins";
    const auto elsewhere = dir / "elsewhere";
    // Puts the same library inside and outside the search path, so that the location alone decides
    // the result. The comma expression creates each directory before the file is copied into it.
    for (const auto& place : {root / "inside", elsewhere})
        fs::copy(plugin_root / "deeper" / "libtavin_test_plugin.so", (fs::create_directories(place), place));
    // The link's own name lies inside the search path but its target does not, so a check of the
    // path's text alone would accept it.
    fs::create_directory_symlink(elsewhere, root / "link");
    auto with_plugin = built_ins;
    with_plugin.insert(with_plugin.begin(), "tavin::test::Plugin_note_component");
    // An empty errors list means that the load must succeed. In "up and out" the first path is
    // acceptable, yet the whole request is refused and just the offending path is reported. The
    // length 7 in the NUL case keeps the characters after the NUL, which a plain C string would
    // cut off; that refusal holds even when loading is unrestricted.
    struct {
        const char* name;
        std::vector<fs::path> paths;
        bool unrestricted;
        std::vector<std::string> errors;
    } cases[] = {
        {"inside", {root / "inside"}, false, {}},
        {"outside", {elsewhere}, false,
         {"LOAD_COMPONENTS refused, outside the plug-in search paths: '" + elsewhere.string() + "'."}},
        {"up and out", {root / "inside", root / ".." / "elsewhere"}, false,
         {"LOAD_COMPONENTS refused, outside the plug-in search paths: '" + (root / ".." / "elsewhere").string() + "'."}},
        {"a link out", {root / "link"}, false,
         {"LOAD_COMPONENTS refused, outside the plug-in search paths: '" + (root / "link").string() + "'."}},
        {"outside, unrestricted", {elsewhere}, true, {}},
        // The kernel would open "plugins/inside" for "plugins/inside\0/../..".
        {"a NUL, unrestricted", {fs::path((root / "inside").string() + std::string("\0/../..", 7))}, true,
         {"LOAD_COMPONENTS refused: a path holds a NUL character."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        fixture.node->search_path_option.value = {boost::filesystem::path(root.string())};
        fixture.node->search_path_option.is_set = true;
        fixture.node->unrestricted_load_option.value = c.unrestricted;
        const auto answer = load(fixture, c.paths);
        ASSERT_TRUE(answer);
        std::vector<std::string> errors;
        for (const auto& error : answer->read()->response().errors()) errors.push_back(error.description());
        // Comparing the whole list also catches additional errors, not just a missing one.
        EXPECT_EQ(errors, c.errors);
        // A refused request leaves the plug-ins as they were: none.
        EXPECT_EQ(names(cmp::Component_manager::get_instance()->get_component_infos()),
                  c.errors.empty() ? with_plugin : built_ins);
        // An empty list unloads them all.
        const auto unload = load(fixture, {});
        ASSERT_TRUE(unload);
        // Removing plug-ins needs no permitted path, so this succeeds in restricted cases too, and
        // the next case starts from the built-ins alone.
        EXPECT_EQ(unload->read()->response().errors_size(), 0);
        EXPECT_EQ(names(cmp::Component_manager::get_instance()->get_component_infos()), built_ins);
    }
}

// Holds the job inside a factory, destroys the node from another thread and checks that
// destruction waits, that the job stops early and that it reports the abort.
TEST(ComponentManagerNode, DestroyingTheNodeStopsARunningJobAndWaitsForIt) {
    test::Log_capture capture;
    Fixture fixture;
    // Entered tells the test that the job has reached the blocking factory; release lets the job
    // go on from there.
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<int> made{0};
    // Two more entries; making the first blocks the job until released.
    const auto blocking = [&]() -> std::shared_ptr<cmp::Component> {
        // Only the first call blocks. The distinction is also needed because setting the promise a
        // second time would throw.
        if (made++ == 0) {
            entered.set_value();
            released.wait();
        }
        return std::make_shared<cmp::Selector_component>();
    };
    // Registered after the fixture has made its node, so the two entries follow the 21 built-ins
    // as numbers 22 and 23.
    auto manager = cmp::Component_manager::get_instance();
    manager->register_built_in_component(cmp::Selector_component::component_info(), blocking);
    manager->register_built_in_component(cmp::Selector_component::component_info(), blocking);
    // The answer comes although the job is going to block, because the listing runs on a thread of
    // its own.
    ASSERT_TRUE(fixture.ask(pbc::LIST_PIPELINE_COMPONENTS));
    // Destruction must not begin before the job is known to be in the middle of its work;
    // otherwise it might find nothing to wait for.
    entered.get_future().wait();

    std::atomic<bool> destroyed{false};
    // A separate thread is needed because reset blocks until the job ends, and the job ends only
    // after this test releases it.
    std::thread destroyer([&] {
        fixture.node.reset();
        destroyed = true;
    });
    // Gives the destroyer time to ask the job to stop before it is released, and gives a
    // destructor that does not wait the chance to show itself. While the factory is blocked, a
    // waiting destructor cannot have set the flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed.load());
    release.set_value();
    // From here on the node and its job are gone, so the events and the log can be read without
    // waiting or polling.
    destroyer.join();

    const auto events = loaded_events(fixture.events.items());
    // The built-ins and the blocked one are sent, the one after it is not.
    EXPECT_EQ(events.size(), built_ins.size() + 1);
    // The flag belongs to the last entry, number 23, which an aborted job does not reach.
    for (const auto& event : events) EXPECT_FALSE(event.done);
    const auto texts = capture.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Sending component description events aborted."),
              texts.end());
}

TEST(ComponentManagerNode, SearchPathsComeFromTheOptionOrBesideTheExecutableNeverFromTheWorkingDirectory) {
    test::Temp_dir dir;
    // A decoy: with the working directory moved here, a lookup relative to it would find this
    // folder.
    fs::create_directory(dir / "tavin_plugins");
    test::Scoped_working_directory here(dir.path());
    Component_manager_node node;
    // While deploy_directory has not been changed, the default lies beside the running program.
    EXPECT_EQ(node.default_search_path(), Component_manager_node::program_directory() / "tavin_plugins");
    node.deploy_directory = dir / "bin";
    // Exists, but has no tavin_plugins folder yet, which sets up the case of a missing default
    // directory.
    fs::create_directory(node.deploy_directory);

    {
        test::Log_capture capture;
        EXPECT_TRUE(node.get_search_paths().empty());
        // The comparison covers the complete log, so the message must appear exactly once and with
        // nothing beside it.
        EXPECT_EQ(capture.texts(), std::vector<std::string>{"Components search path not specified."});
    }

    fs::create_directory(node.default_search_path());
    // Once the folder exists it is used, and the decoy in the working directory still does not
    // appear.
    EXPECT_EQ(node.get_search_paths(), Component_manager_node::Paths{dir / "bin" / "tavin_plugins"});

    // The option replaces the default instead of adding to it: the default folder exists at this
    // point and is nevertheless absent from the result, which keeps the order given.
    node.search_path_option.value = {boost::filesystem::path("/a"), boost::filesystem::path("/b")};
    node.search_path_option.is_set = true;
    EXPECT_EQ(node.get_search_paths(), (Component_manager_node::Paths{"/a", "/b"}));
}

} // namespace
} // namespace tavin::lyr::msg::system_v2
