/*
 * Connects pairs of pipe containers and checks which pipes end up joined, in which direction, and
 * how connections are removed again. Two containers are filled with named pipes, connect pairs
 * them by name, message type and mode, and the tests then read connection_count on both ends: the
 * receiving pipe carries the count, the sending one stays at 0. Application_and_layer supplies the
 * larger wiring for three of the tests, the other two build small containers of their own.
 */
#include "tavin/lyr/pipe_container.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavin/contracts/forward_historian_pipe_flow_model.h"
#include "tavin/contracts/pipe_implementation.h"

namespace {

using namespace tavin::contracts;
using tavin::lyr::Pipe_container;

using Control = std::shared_ptr<const std::string>;
using Presentation = std::shared_ptr<const int>;
using Control_pipe = Pipe_implementation<Control>;
using Presentation_pipe = Pipe_implementation<Presentation>;
using Names = std::set<std::string>;

// Serves as the historian parameter of Forward_historian_pipe_flow_model: messages are kept in
// arrival order and handed out as a copy of the vector, which shares the strings themselves.
struct Recording_historian {
    void add(const Control& message) { history.push_back(message); }
    std::vector<Control> get_history() const { return history; }
    std::vector<Control> history;
};

// The application and the presentation layer with their pipes as the
// product wires them.
struct Application_and_layer {
    // Declared before the pipes because members are initialised in declaration order and
    // layer_control's flow model is built from it; it is also destroyed after them.
    Recording_historian historian;
    // The number is the pipe's direction: pipes built with 2 receive, those with 4 send, and one
    // with 6 can do either.
    std::shared_ptr<Presentation_pipe> app_prs_in = std::make_shared<Presentation_pipe>("prs_message_pipe", 2);
    std::shared_ptr<Presentation_pipe> app_prs_out = std::make_shared<Presentation_pipe>("prs_message_pipe", 4);
    std::shared_ptr<Control_pipe> app_control = std::make_shared<Control_pipe>("control_pipe", 2);
    std::shared_ptr<Control_pipe> app_request = std::make_shared<Control_pipe>("control_request_pipe", 4);
    std::shared_ptr<Presentation_pipe> layer_prs_out = std::make_shared<Presentation_pipe>("prs_message_pipe", 4);
    std::shared_ptr<Presentation_pipe> layer_prs_in = std::make_shared<Presentation_pipe>("prs_message_pipe", 2);
    std::shared_ptr<Control_pipe> layer_control = std::make_shared<Control_pipe>(
        "control_pipe", std::make_shared<Forward_historian_pipe_flow_model<Control_pipe, Recording_historian>>(historian));
    std::shared_ptr<Control_pipe> layer_request = std::make_shared<Control_pipe>("control_request_pipe", 6);
    Pipe_container application{"QEL_Application"};
    Pipe_container layer{"Presentation_layer"};

    // The application's entries are all added with mode 2, the layer's with 0 for the pipes that
    // send and 1 for those that receive.
    Application_and_layer() {
        application.add_pipe(app_prs_in, 2);
        application.add_pipe(app_prs_out, 2);
        application.add_pipe(app_control, 2);
        application.add_pipe(app_request, 2);
        layer.add_pipe(layer_prs_out, 0);
        layer.add_pipe(layer_prs_in, 1);
        layer.add_pipe(layer_control, 0);
        layer.add_pipe(layer_request, 1);
    }
};

TEST(PipeContainer, ConnectsTheApplicationToThePresentationLayerAsInTheWiringTable) {
    Application_and_layer wiring;
    // Sent while nothing is connected, so it can reach the application later only through the
    // historian.
    wiring.layer_control->flow_model()->send(std::make_shared<const std::string>("earlier"));
    std::vector<std::string> app_control;
    // The receiver has to be in place before connect, since the history is delivered during that
    // call and the check below does not wait.
    wiring.app_control->flow_model()->set_receiver([&](const Control& m) { app_control.push_back(*m); });

    // Four connections give three names: both presentation pipes are called prs_message_pipe, and
    // the returned set holds that name once.
    EXPECT_EQ(wiring.application.connect(wiring.layer, {}, 2),
              (Names{"control_pipe", "control_request_pipe", "prs_message_pipe"}));
    EXPECT_EQ(wiring.app_prs_in->connection_count(), 1u);
    EXPECT_EQ(wiring.layer_prs_in->connection_count(), 1u);
    // The counts are unsigned, so a sum of 0 proves that both senders are at 0.
    EXPECT_EQ(wiring.app_prs_out->connection_count() + wiring.layer_prs_out->connection_count(), 0u);
    EXPECT_EQ(wiring.app_control->connection_count(), 1u);
    EXPECT_EQ(wiring.layer_control->connection_count(), 0u);
    EXPECT_EQ(wiring.layer_request->connection_count(), 1u);
    EXPECT_EQ(wiring.app_request->connection_count(), 0u);
    // The historian pipe first gave the application its history.
    EXPECT_EQ(app_control, (std::vector<std::string>{"earlier"}));

    int app_prs = 0;
    wiring.app_prs_in->flow_model()->set_receiver([&](const Presentation&) { ++app_prs; });
    wiring.layer_prs_out->flow_model()->send(std::make_shared<const int>(1));
    EXPECT_EQ(app_prs, 1);
}

TEST(PipeContainer, DisjointContainersConnectNothingAndTwiceConnectsTwice) {
    Application_and_layer wiring;
    Pipe_container discovery("Discovery_layer");
    // Has the message type of the application's control pipes and a sending direction, so the
    // unmatched name is what keeps them apart.
    discovery.add_pipe(std::make_shared<Control_pipe>("other_pipe", 4), 2);
    EXPECT_TRUE(wiring.application.connect(discovery, {}, 2).empty());

    wiring.application.connect(wiring.layer, {}, 2);
    // A repeated connect adds a second connection instead of recognising the first, so the single
    // message below arrives twice.
    wiring.application.connect(wiring.layer, {}, 2);
    int received = 0;
    wiring.app_prs_in->flow_model()->set_receiver([&](const Presentation&) { ++received; });
    wiring.layer_prs_out->flow_model()->send(std::make_shared<const int>(1));
    EXPECT_EQ(received, 2);
}

TEST(PipeContainer, SideModesChooseTheDirection) {
    // Call mode 0: this side's mode-0 entry only feeds, its mode-1 entry only receives.
    auto feeding = std::make_shared<Control_pipe>("a", 6);
    // All four pipes have direction 6, so direction rules out nothing and the modes decide who
    // feeds whom.
    auto receiving = std::make_shared<Control_pipe>("b", 6);
    auto peer_a = std::make_shared<Control_pipe>("a", 6);
    auto peer_b = std::make_shared<Control_pipe>("b", 6);
    Pipe_container own("own"), other("other");
    own.add_pipe(feeding, 0);
    own.add_pipe(receiving, 1);
    other.add_pipe(peer_a, 0);
    other.add_pipe(peer_b, 1);
    EXPECT_EQ(own.connect(other, {}, 0), (Names{"a", "b"}));
    // For name a the own pipe feeds, so the count of 1 sits at peer_a, although that was added
    // with mode 0 too; for name b the own pipe receives and holds the count itself.
    EXPECT_EQ(feeding->connection_count(), 0u);
    EXPECT_EQ(peer_a->connection_count(), 1u);
    EXPECT_EQ(receiving->connection_count(), 1u);
    EXPECT_EQ(peer_b->connection_count(), 0u);
}

TEST(PipeContainer, OtherMessageTypesAndNullPipesNeverConnect) {
    Pipe_container own("own"), other("other");
    own.add_pipe(std::make_shared<Control_pipe>("p", 2), 2);
    // Name and directions would fit, 4 feeding 2, so the differing message type is what prevents
    // the connection.
    other.add_pipe(std::make_shared<Presentation_pipe>("p", 4), 2);
    other.add_pipe(std::shared_ptr<Control_pipe>(), 2);
    EXPECT_TRUE(own.connect(other, {}, 2).empty());
    // A wrapper around no pipe answers these four calls with neutral values: empty name, direction
    // 0, nothing removed, not connected.
    Shared_pipe<Control_pipe> null_pipe(nullptr);
    EXPECT_EQ(null_pipe.name(), "");
    EXPECT_EQ(null_pipe.direction(), 0);
    EXPECT_EQ(null_pipe.disconnect({}), 0u);
    EXPECT_FALSE(null_pipe.connect(std::shared_ptr<Pipe>(), {}));
}

TEST(PipeContainer, DisconnectRemovesConnectionsOfTheSelectedReceivingPipes) {
    Application_and_layer wiring;
    wiring.application.connect(wiring.layer, {"ui"}, 2);
    // A third party's connection to the application's control In pipe.
    auto third = std::make_shared<Control_pipe>("control_pipe", 4);
    // app_control now has two connections, one with id ui from the layer and one with id other.
    ASSERT_TRUE(wiring.app_control->connect(*third, {"other"}));

    // No connection carries this id, so nothing is removed and no name is reported.
    EXPECT_TRUE(wiring.application.disconnect(wiring.layer, {"nothing"}, 2).empty());
    EXPECT_EQ(wiring.application.disconnect(wiring.layer, {"ui"}, 2),
              (Names{"control_pipe", "control_request_pipe", "prs_message_pipe"}));
    // The ui connection is gone, 2 - 1 = 1; the third party's remains because its id was not
    // selected.
    EXPECT_EQ(wiring.app_control->connection_count(), 1u);

    wiring.application.connect(wiring.layer, {"ui"}, 2);
    // An empty id set selects connections of any id on the receiving pipes, the third party's
    // included, although that pipe is in neither container: 1 + 1 = 2 before, 0 after.
    EXPECT_EQ(wiring.application.disconnect(wiring.layer, {}, 2),
              (Names{"control_pipe", "control_request_pipe", "prs_message_pipe"}));
    EXPECT_EQ(wiring.app_control->connection_count(), 0u);
}

} // namespace
