/*
 * Drives a command node from both ends: button presses go in through a loopback engine's pipe, and
 * the status commands the node puts on the message bus are collected by a listener. A node is
 * built from settings and the bus, then connected with a catalogue that must list its pipe and an
 * engine that must exist; after that, presses turn into change_state_or_time messages. The fixture
 * owns bus, engine and listener, and each test makes its own nodes.
 */
#include "tavin/lyr/prs/command_node.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_entries.h"
#include "loopback_engine.h"
#include "presentation_messages.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/pool_keeper.h"

namespace tavin::lyr::prs {
namespace {

using namespace std::chrono_literals;
using test::Log_capture;
using Severity = log::Severity;
namespace pbc = pb::controlmessages::v1;

// A catalogue holding another output pipe, then the pipe or network
// writer of that name.
pbc::OutputCatalog catalog_with(const std::string& name, bool pipe = true) {
    // The other pipe comes first, so a node that took the first entry without comparing names
    // would be noticed.
    pbc::OutputCatalog catalog;
    test::add_output_pipe(catalog, "other");
    if (pipe)
        test::add_output_pipe(catalog, name);
    else
        test::add_publisher(catalog, "tcp://127.0.0.1:5000", name);
    return catalog;
}

// The loopback engine's output pipe is the command pipe.
Settings command_pipe_out() {
    // The path is split at '|', as in settings_of, and the value is the name under which the tests
    // list the pipe in the catalogue.
    Settings settings;
    settings.put(Settings::path_type("class|tavin::lyr::prs::Command_node|command-output-pipe-name", '|'), "out");
    return settings;
}

// Extracts the statuses in message order and checks on the way that nothing but the status is set:
// a playback time, buffering or consumption value fails the test here. A message without a status
// adds no element, so it shows as a shorter list in the caller's comparison.
std::vector<Playback_status> statuses(const std::vector<Message_ptr>& messages) {
    std::vector<Playback_status> found;
    for (const auto& message : messages) {
        EXPECT_EQ(message->type, Message_type::change_state_or_time);
        EXPECT_FALSE(message->state.buffering || message->state.consumption || message->playback_time);
        if (message->state.status) found.push_back(*message->state.status);
    }
    return found;
}

class CommandNodeTest : public testing::Test {
protected:
    // The body runs after the test's own nodes are gone and before the fixture's members are
    // destroyed, so engine, listener and pool keeper still exist while the bus is released.
    ~CommandNodeTest() override { EXPECT_TRUE(test::release_and_wait(bus)); }

    // Holds just the one key given, so the node's other names keep their defaults.
    Settings settings_of(const std::string& key, const std::string& value) {
        Settings settings;
        settings.put(Settings::path_type("class|tavin::lyr::prs::Command_node|" + key, '|'), value);
        return settings;
    }

    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    // Has to precede the listener, which is initialised with *bus.
    std::shared_ptr<Message_bus> bus = std::make_shared<Message_bus>();
    std::shared_ptr<test::Loopback_engine> engine = std::make_shared<test::Loopback_engine>();
    // Immediate: a command the node sends has arrived when the send that
    // made it returns.
    test::Bus_listener commands{*bus, {Message_type::change_state_or_time}, test::Bus_listener::Delivery::immediate};
};

TEST_F(CommandNodeTest, SettingsReplaceTheDefaults) {
    // Empty settings give the built-in names, which later tests rely on when they press Playback
    // mode and Live mode.
    const Command_node plain({}, bus);
    EXPECT_EQ(plain.output_pipe_name(), "Presentation command");
    EXPECT_EQ(plain.playback_button_id(), "Playback mode");
    EXPECT_EQ(plain.live_button_id(), "Live mode");

    // A fresh node with a single key per check shows that each setting acts without the others.
    EXPECT_EQ(Command_node(settings_of("command-output-pipe-name", "cmd"), bus).output_pipe_name(), "cmd");
    EXPECT_EQ(Command_node(settings_of("playback-mode-button-id", "P"), bus).playback_button_id(), "P");
    EXPECT_EQ(Command_node(settings_of("live-mode-button-id", "L"), bus).live_button_id(), "L");
}

TEST_F(CommandNodeTest, ConnectsOnlyToALocalPipeOfItsNameThatTheEngineHas) {
    // The name must match exactly, so Out does not satisfy out, and a network writer of the right
    // name counts as not available too; both cases expect this same text.
    const std::string not_listed = "Cannot connect command node, because sink 'out' is not available.";
    const struct {
        const char* what;
        pbc::OutputCatalog catalog;
        // Makes the test pass a null engine although the catalogue lists the pipe.
        bool engine_gone;
        bool connected;
        Log_capture::Record record;
    } cases[] = {
        {"not listed", catalog_with("Out"), false, false, {Severity::Debug, not_listed}},
        {"network writer", catalog_with("out", false), false, false, {Severity::Debug, not_listed}},
        {"engine gone", catalog_with("out"), true, false,
         {Severity::Warning, "Command node: Cannot connect to 'out' because scheduler engine access is not available."}},
        {"connected", catalog_with("out"), false, true, {Severity::Debug, "Command node: Connected to 'out'."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new node per case keeps one case's connection from influencing the next.
        Command_node node(command_pipe_out(), bus);
        const Log_capture log;
        EXPECT_EQ(node.connect(c.catalog, c.engine_gone ? nullptr : engine), c.connected);
        const auto records = log.records();
        // Searches for the record instead of comparing the whole list, so further records do not
        // fail the case; the texts are printed if it is missing.
        EXPECT_NE(std::find(records.begin(), records.end(), c.record), records.end())
            << testing::PrintToString(log.texts());
    }
}

TEST_F(CommandNodeTest, PressedButtonsOfThePipeBecomeStatusCommandsInOrder) {
    Command_node node(command_pipe_out(), bus);
    ASSERT_TRUE(node.connect(catalog_with("out"), engine));

    // Two presses in one message, then everything that is no press of ours.
    engine->send(test::ptz_press({"Playback mode", "Live mode"}));
    // Four things that must stay without effect: a button id differing in case, an unknown id, a
    // command of another type and a PTZ command without its extension.
    auto ignored = test::ptz_press({"live mode", "Zoom"});
    ignored.add_commands()->set_mytype(pb::container::v1::commands::Command_Type_SERIAL);
    ignored.add_commands()->set_mytype(pb::container::v1::commands::Command_Type_PTZ);  // no extension
    engine->send(ignored);

    // No wait is needed, because both sends have returned and the listener is immediate.
    const auto sent = commands.messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(statuses(sent), (std::vector<Playback_status>{Playback_status::playback, Playback_status::live}));
    for (const auto& message : sent) EXPECT_EQ(message->names, std::nullopt);
}

TEST_F(CommandNodeTest, PressesCountInPlaybackToo) {
    Command_node node(command_pipe_out(), bus);
    ASSERT_TRUE(node.connect(catalog_with("out"), engine));
    test::Bus_listener states(*bus, {Message_type::state_and_time});
    auto state = std::make_shared<Message>(Message_type::state_and_time);
    state->state = {Playback_status::playback, Playback_buffering::off, Playback_consumption::off};
    // A weak pointer lets the test watch how many still hold the message without being a holder
    // itself; the move in the send gives up the test's own reference.
    const std::weak_ptr<const Message> sent = state;
    bus->send(Message_ptr(std::move(state)));
    // The listener must hold the message first; otherwise a use count of 1 could mean that it is
    // still on its way through the bus.
    ASSERT_EQ(states.wait_for(1).size(), 1u);
    // Once only the listener holds the state, every delivery of it is over,
    // the receiver's own among them.
    ASSERT_TRUE(test::eventually([&] { return sent.use_count() == 1; }));
    // The playback state has been delivered by now, and a press must still yield a command.
    engine->send(test::ptz_press({"Live mode"}));
    EXPECT_EQ(statuses(commands.wait_for(1)), std::vector<Playback_status>{Playback_status::live});
}

TEST_F(CommandNodeTest, OneIdForBothButtonsSelectsPlayback) {
    auto settings = settings_of("live-mode-button-id", "Mode");
    settings.put(Settings::path_type("class|tavin::lyr::prs::Command_node|playback-mode-button-id", '|'), "Mode");
    Command_node node(settings, bus);
    // Mode equals both ids, and the playback id wins with one command. The default Live mode was
    // replaced, so that id is refused and sends nothing.
    EXPECT_TRUE(node.on_button("Mode"));
    EXPECT_FALSE(node.on_button("Live mode"));
    EXPECT_EQ(statuses(commands.wait_for(1)), std::vector<Playback_status>{Playback_status::playback});
}

TEST_F(CommandNodeTest, ANewConnectionOrTheEndOfTheNodeLeavesThePipe) {
    // Held by pointer so the test can end the node while bus and engine live on.
    auto node = std::make_unique<Command_node>(command_pipe_out(), bus);
    ASSERT_TRUE(node->connect(catalog_with("out"), engine));
    // A failed reconnection drops the old receiver all the same.
    EXPECT_FALSE(node->connect(pbc::OutputCatalog(), engine));
    // The empty catalogue made the reconnection fail, yet the first connection is gone, so this
    // press must produce no command.
    engine->send(test::ptz_press({"Playback mode"}));
    ASSERT_TRUE(node->connect(catalog_with("out"), engine));
    node.reset();
    // The node ended while connected; had its receiver stayed on the pipe, this send could call
    // into a destroyed object.
    engine->send(test::ptz_press({"Playback mode"}));
    // Covers both presses, the one after the failed reconnection and the one after the node's end.
    EXPECT_TRUE(commands.messages().empty());
}

} // namespace
} // namespace tavin::lyr::prs
