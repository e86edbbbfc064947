/*
 * Feeds messages into the layer's two input pipes and collects what leaves its two output pipes.
 * System answers go in at the v1 control pipe and come out for the application, while application
 * requests go the other way. A component list is the exception: the layer holds it, asks the
 * system for the grabbers itself, and sends the list on once a grabber answer arrives. The tests
 * read the collectors right after forwarding, without waiting, so they rely on the layer
 * delivering within the call.
 */
#include "tavin/lyr/prs/control_message_v1_v2_layer.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/collector.h"
#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/GrabberPlugin.pb.h"
#include "tavin/pb/controlmessages/v1/PipelineComponentPlugin.pb.h"

namespace tavin::lyr::prs {
namespace {

namespace pbc = pb::controlmessages::v1;
namespace cm = msg::controlmessages::v1;
const auto& components_ext = pbc::ListPipelineComponentsResponseMessage::ListPipelineComponentsResponse;
const auto& grabbers_ext = pbc::ListGrabberPluginsResponseMessage::ListGrabberPluginsResponse;

Control_message_safe wrap(pbc::MessageBase base) {
    return std::make_shared<Control_message_holder>(std::make_shared<pbc::MessageBase>(std::move(base)));
}

// The result carries a request part and a response part with the same id and type, but no list
// extension. That makes it usable as a list answer whose list is absent.
pbc::MessageBase answer(pbc::MessageType type, std::int32_t id) {
    pbc::MessageBase base;
    cm::set_request(base, id, type);
    auto& response = *base.mutable_response();
    response.set_responseto(id);
    response.set_type(type);
    return base;
}

// MutableExtension creates the list even when no names are given, so an answer from here counts as
// having its list, unlike a bare answer().
Control_message_safe components_answer(const std::vector<std::string>& names) {
    auto base = answer(pbc::LIST_PIPELINE_COMPONENTS, 7);
    auto& list = *base.mutable_response()->MutableExtension(components_ext);
    for (const auto& name : names) {
        auto& plugin = *list.add_pipelinecomponentplugins();
        plugin.set_name(name);
        plugin.set_displayname(name);
        plugin.set_isreceiving(true);
        plugin.set_issending(true);
    }
    return wrap(std::move(base));
}

// The default id 1 is that of the first grabber request the layer sends. Other ids are used
// without a matching request, so the tests expect the layer to go by type and not by id.
Control_message_safe grabbers_answer(const std::vector<std::string>& names, std::int32_t id = 1) {
    auto base = answer(pbc::LIST_GRABBER_PLUGINS, id);
    auto& list = *base.mutable_response()->MutableExtension(grabbers_ext);
    for (const auto& name : names) {
        auto& grabber = *list.add_grabberplugins();
        grabber.set_name(name);
        grabber.set_displayname(name);
        grabber.set_canreceive(false);
    }
    return wrap(std::move(base));
}

// A message without the component extension gives an empty result, since GetExtension then returns
// the default list. The names are copied while the reader is in scope.
std::vector<std::string> plugin_names(const Control_message_safe& message) {
    auto reader = message->read();
    std::vector<std::string> names;
    for (const auto& plugin : reader->response().GetExtension(components_ext).pipelinecomponentplugins())
        names.push_back(plugin.name());
    return names;
}

// The response is preferred because messages from answer() contain both parts.
pbc::MessageType type_of(const Control_message_safe& message) {
    auto reader = message->read();
    return reader->has_response() ? reader->response().type() : reader->request().type();
}

class ControlMessageV1V2LayerTest : public ::testing::Test {
protected:
    // Both outputs are connected before any start(), so silence in a test comes from the layer and
    // not from a missing listener. Each test that needs traffic starts the layer itself.
    ControlMessageV1V2LayerTest() {
        up_ = layer_.control_pipe()->flow_model()->connect_receiver(
            [this](const Control_message_safe& m) { to_application_.put(m); });
        down_ = layer_.control_request_v1_pipe()->flow_model()->connect_receiver(
            [this](const Control_message_safe& m) { to_system_.put(m); });
    }
    void from_system(const Control_message_safe& m) { layer_.control_v1_pipe()->flow_model()->forward(m); }
    void from_application(const Control_message_safe& m) { layer_.control_request_pipe()->flow_model()->forward(m); }

    Control_message_v1_v2_layer layer_;
    test::Collector<Control_message_safe> to_application_;
    test::Collector<Control_message_safe> to_system_;
    // Declared last so that the connections are destroyed first, before the collectors their
    // lambdas write to.
    Scoped_connection up_, down_;
};

TEST_F(ControlMessageV1V2LayerTest, NothingPassesBeforeStart) {
    from_system(components_answer({"a"}));
    from_system(grabbers_answer({"g"}));
    from_application(wrap(answer(pbc::PING, 1)));
    EXPECT_TRUE(to_application_.items().empty());
    EXPECT_TRUE(to_system_.items().empty());
}

TEST_F(ControlMessageV1V2LayerTest, RequestsPassUnchanged) {
    layer_.start();
    pbc::MessageBase base;
    cm::set_request(base, 4, pbc::LIST_PIPELINE_COMPONENTS);
    // The message is copied here, so base stays as an independent reference for the byte
    // comparison below. Comparing pointers alone would not reveal a change made in place.
    const auto request = wrap(base);
    from_application(request);
    const auto sent = to_system_.items();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], request);
    EXPECT_EQ(sent[0]->read()->SerializeAsString(), base.SerializeAsString());
}

TEST_F(ControlMessageV1V2LayerTest, GrabbersJoinTheHeldComponentList) {
    layer_.start();
    from_system(components_answer({"c1", "c2", "c3"}));
    EXPECT_TRUE(to_application_.items().empty());
    auto requests = to_system_.items();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->read()->request().id(), 1);
    EXPECT_EQ(requests[0]->read()->request().type(), pbc::LIST_GRABBER_PLUGINS);

    const auto grabbers = grabbers_answer({"g1", "g2"});
    from_system(grabbers);
    auto up = to_application_.items();
    // The merged list goes up first and the grabber answer follows it. With three components and
    // two grabbers, index 0 is c1 and index 4 is g2, which is why those two descriptions are
    // checked.
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(plugin_names(up[0]), (std::vector<std::string>{"c1", "c2", "c3", "g1", "g2"}));
    EXPECT_EQ(up[0]->read()->response().GetExtension(components_ext).pipelinecomponentplugins(0).description(),
              "This is a Tavin System V1 Component.");
    EXPECT_EQ(up[0]->read()->response().GetExtension(components_ext).pipelinecomponentplugins(4).description(),
              "This is a Tavin System V1 Grabber.");
    EXPECT_EQ(up[1], grabbers);

    // A second grabber answer sends the list again, without doubling it.
    from_system(grabbers_answer({"g1", "g2"}, 2));
    // The collector keeps its whole history, so the new pair is at 2 and 3. Five names rather than
    // seven shows that the grabbers were added to the three held components, not to the list
    // already merged.
    up = to_application_.items();
    ASSERT_EQ(up.size(), 4u);
    EXPECT_EQ(plugin_names(up[2]).size(), 5u);
    EXPECT_EQ(type_of(up[3]), pbc::LIST_GRABBER_PLUGINS);

    // A grabber answer without grabbers still releases the held list.
    from_system(wrap(answer(pbc::LIST_GRABBER_PLUGINS, 3)));
    up = to_application_.items();
    ASSERT_EQ(up.size(), 6u);
    EXPECT_EQ(plugin_names(up[4]).size(), 3u);

    // The next component list asks with the next number.
    from_system(components_answer({"c4"}));
    requests = to_system_.items();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]->read()->request().id(), 2);
}

TEST_F(ControlMessageV1V2LayerTest, OtherMessagesPassUnchanged) {
    layer_.start();
    // The order matters: the grabber answer passes alone only because no component list is held,
    // and the first message does not change that as it has no list.
    const Control_message_safe messages[] = {
        wrap(answer(pbc::LIST_PIPELINE_COMPONENTS, 5)),  // without its list: no grabbers asked
        grabbers_answer({"g"}),                          // nothing held yet
        wrap(answer(pbc::PING, 6)),
    };
    for (const auto& m : messages) {
        // Taken before forwarding, because the message that comes out is the same object and would
        // show any change on both sides of a later comparison.
        const auto before = m->read()->SerializeAsString();
        from_system(m);
        const auto up = to_application_.items();
        ASSERT_FALSE(up.empty());
        EXPECT_EQ(up.back(), m);
        EXPECT_EQ(m->read()->SerializeAsString(), before);
    }
    EXPECT_EQ(to_application_.items().size(), 3u);
    EXPECT_TRUE(to_system_.items().empty());
}

TEST_F(ControlMessageV1V2LayerTest, AnswersOnSeveralThreadsAtOnce) {
    layer_.start();
    constexpr int rounds = 50;
    std::vector<std::thread> threads;
    // Threads 0 and 2 send component lists, 1 and 3 grabber answers. The index is captured by
    // value because the loop goes on changing it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i)
                from_system(t % 2 ? grabbers_answer({"g1", "g2"}) : components_answer({"c1", "c2", "c3"}));
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(to_system_.items().size(), 2u * rounds);
    std::vector<std::int32_t> ids;
    for (const auto& request : to_system_.items()) ids.push_back(request->read()->request().id());
    // Requests arrive in no fixed order, and unique only finds neighbouring duplicates, hence the
    // sort. A hundred distinct ids with 100 as the highest mean that counting from 1 left no gap.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids.back(), 2 * rounds);
    // How many lists come up depends on the interleaving, so only their content is checked: 3
    // names would mean a list sent without its grabbers, 7 one that got them twice.
    for (const auto& m : to_application_.items()) {
        if (type_of(m) == pbc::LIST_PIPELINE_COMPONENTS) {
            EXPECT_EQ(plugin_names(m).size(), 5u);
        }
    }
}

} // namespace
} // namespace tavin::lyr::prs
