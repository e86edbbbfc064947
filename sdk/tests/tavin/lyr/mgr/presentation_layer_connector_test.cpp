// The connector joins the application, the presentation side and the
// system layers by pipe name: answers and events of a second-generation
// layer reach the application directly, those of a first-generation layer
// through the V1/V2 layer, and the history replayed to late receivers can
// be forgotten.

#include "tavin/lyr/mgr/presentation_layer_connector.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "support/collector.h"
#include "support/nothing_within.h"
#include "tavin/contracts/control_message_pipe.h"
#include "tavin/lyr/msg/system_v1/system_v1_layer.h"
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"
#include "tavin/lyr/pipe_container.h"
#include "tavin/lyr/prs/presentation_layer.h"
#include "tavin/lyr/scheduler_engine_access.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace tavin::lyr::mgr {
namespace {

namespace pbc = pb::controlmessages::v1;
using namespace std::chrono_literals;

// Builds a message with a single event that has a type and no payload, which is enough to tell two
// messages apart in these tests.
Control_message_safe event_message(pbc::events::EventType type) {
    auto base = std::make_shared<pbc::MessageBase>();
    base->add_events()->set_type(type);
    return std::make_shared<Control_message_holder>(std::move(base));
}

// The application's side: what arrives on its "control_pipe".
struct Application {
    // The members below are initialised before this body runs, so both pipes exist here. The
    // receiver is set before the pipes enter the container, so nothing that arrives on connecting,
    // such as replayed history, can be missed.
    Application() {
        control_pipe->flow_model()->set_receiver([this](const Control_message_safe& m) { received.put(m); });
        pipes.add_pipe(control_pipe, 2);
        pipes.add_pipe(control_request_pipe, 2);
    }
    // The names given to the pipes are what the connector matches on, so they must stay as the
    // layers spell them.
    std::shared_ptr<contracts::Control_message_pipe> control_pipe =
        contracts::make_control_message_pipe("control_pipe", 2);
    std::shared_ptr<contracts::Control_message_pipe> control_request_pipe =
        contracts::make_control_message_pipe("control_request_pipe", 4);
    Pipe_container pipes{"Application"};
    test::Collector<Control_message_safe> received;
};

// The smallest engine that can be instantiated: both lookups find nothing. The test using it needs
// only an object whose lifetime it controls.
struct No_engine : Scheduler_engine_access {
    std::shared_ptr<cmp::Component> find_vertex(const std::string&) const override { return nullptr; }
    std::shared_ptr<sch::Scheduler_pipe> find_pipe(const std::string&) const override { return nullptr; }
};

TEST(PresentationLayerConnector, LayerMessagesReachTheApplication) {
    Presentation_layer_connector connector;
    Application application;
    // The application is connected before either layer here; the history test below connects in
    // the opposite order, so both orders are covered.
    connector.connect_pipes(application.pipes);
    msg::system_v2::System_v2_layer v2;
    connector.connect_system_v2_layer(v2);
    msg::system_v1::System_v1_layer v1;
    connector.connect_system_v1_layer(v1);

    const auto from_v2 = event_message(pbc::events::NEW_PIPELINE_STATE);
    // The two layers send from different pipes: this one from control_pipe, the other from
    // control_pipe_v1, which has to pass through one more layer before it reaches the application.
    v2.control_pipe()->flow_model()->send(from_v2);
    const auto from_v1 = event_message(pbc::events::SHUTTING_DOWN);
    v1.control_pipe_v1()->flow_model()->send(from_v1);
    // Waiting for both messages before looking at either lets the checks below cover the order as
    // well: the one sent first must arrive first.
    const auto received = application.received.wait_for(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], from_v2);
    EXPECT_EQ(received[1], from_v1);
}

TEST(PresentationLayerConnector, ClearedHistoryIsNotReplayedToLateReceivers) {
    Presentation_layer_connector connector;
    msg::system_v2::System_v2_layer v2;
    connector.connect_system_v2_layer(v2);
    const auto before = event_message(pbc::events::NEW_PIPELINE_STATE);
    // No application is connected yet, so this message can reach one later only by being
    // remembered on the connector's side.
    v2.control_pipe()->flow_model()->send(before);

    Application late;
    connector.connect_pipes(late.pipes);
    // The whole list is compared, so the earlier message must arrive exactly once and with nothing
    // beside it.
    EXPECT_EQ(late.received.wait_for(1), std::vector<Control_message_safe>{before});

    connector.clear_control_message_history();
    // A second application is needed because the first has already received the message; only a
    // new receiver can show whether the history is still replayed.
    Application later;
    connector.connect_pipes(later.pipes);
    // An absence can only be observed over time, so this watches the collector for a while instead
    // of checking it once.
    EXPECT_TRUE(test::nothing_within([&] { return !later.received.items().empty(); }));
}

TEST(PresentationLayerConnector, TransducersAreThePresentationLayers) {
    Presentation_layer_connector connector;
    // Asking for a name creates its transducer if need be, and asking again returns the same one.
    // The connector and its presentation layer must agree on it, while another name gets a
    // different one.
    const auto transducer = connector.get_transducer("Application");
    ASSERT_TRUE(transducer);
    EXPECT_EQ(connector.get_transducer("Application"), transducer);
    EXPECT_EQ(connector.presentation_layer().get_transducer("Application"), transducer);
    EXPECT_NE(connector.get_transducer("Other"), transducer);
}

TEST(PresentationLayerConnector, EngineAccessIsHeldWeakly) {
    Presentation_layer_connector connector;
    auto engine = std::make_shared<No_engine>();
    connector.set_scheduler_engine_access(engine);
    EXPECT_EQ(connector.scheduler_engine_access(), engine);
    // This drops the last strong reference. Had the connector kept one of its own, the engine
    // would still be returned below.
    engine.reset();
    EXPECT_FALSE(connector.scheduler_engine_access());
    // Null is accepted as "no engine", and reading it back gives null just like an expired engine.
    connector.set_scheduler_engine_access(nullptr);
    EXPECT_FALSE(connector.scheduler_engine_access());
}

} // namespace
} // namespace tavin::lyr::mgr
