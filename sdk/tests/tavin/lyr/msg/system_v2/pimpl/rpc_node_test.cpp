/*
 * Checks how an Rpc_node passes remote procedure calls on to an extension provider, an engine or
 * both, and that the client gets a single answer. Two Target nodes stand in for the receivers:
 * they share one message, add an error with their own name to its response, and the last to finish
 * replies. The errors in the answer therefore show who handled the call. The node is given its
 * targets before it joins the bus, and the last test points one of them at a node id that is not
 * in use.
 */
#include "tavin/lyr/msg/system_v2/pimpl/rpc_node.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "../bus_client_fixture.h"
#include "support/collector.h"
#include "support/nothing_within.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/RPC.pb.h"

namespace tavin::lyr::msg::system_v2::pimpl {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
namespace cm = tavin::msg::controlmessages::v1;
using namespace std::chrono_literals;
using tavin::test::Bus_client;

// A call handler as the extension provider and the engine are: records the
// call, adds an error naming itself and replies when it is the last.
class Target : public sys::Node<Target, sys::System_bus> {
public:
    Target(std::string name, std::shared_ptr<sys::System_bus> bus) : name_(std::move(name)) {
        attach(name_, std::move(bus), {});
    }
    // Leaves the bus while the members still exist, since receive uses both the collector and the
    // name.
    ~Target() { detach(); }

    void receive(const sys::Message_ptr& message) {
        // Recorded before the reply, so once the client has its answer the calls of all targets
        // can be counted.
        calls.put(message);
        {
            // The writer lives in its own block and is released before the reply, so the message
            // is no longer open for writing when it is passed on.
            auto writer = message->message->write();
            cm::add_response_error(cm::mutable_response_for_request(*writer), name_);
        }
        // fetch_sub returns the value before the subtraction. With two handlers the first sees 2
        // and stays silent, the second sees 1 and replies; a lone handler sees 1 at once.
        if (message->pending_handlers.fetch_sub(1) == 1) reply(message);
    }

    test::Collector<sys::Message_ptr> calls;

private:
    std::string name_;
};

Control_message_safe make_call(const std::optional<std::string>& recipient) {
    auto request = Bus_client::make_request(pbc::REMOTE_PROCEDURE_CALL, 5);
    auto writer = request->write();
    auto* rpc = writer->mutable_request()->MutableExtension(pbc::RPCRequestMessage::RPCRequest);
    // Without a value the field stays unset, which is not the same as an empty recipient: the
    // first goes to both targets, the second to the engine.
    if (recipient) rpc->set_recipient(*recipient);
    return request;
}

std::vector<std::string> errors_of(const Control_message_safe& answer) {
    std::vector<std::string> errors;
    for (const auto& error : answer->read()->response().errors()) errors.push_back(error.description());
    return errors;
}

TEST(RpcNode, RoutesByRecipientAndAnswersOnce) {
    // "tavin::xt" stops short of the tavin::xtn namespace and so goes to the engine like any other
    // name.
    struct {
        std::optional<std::string> recipient;
        std::size_t to_provider;
        std::size_t to_engine;
    } cases[] = {
        {"tavin::xtn::a::B", 1, 0},
        {"pipeline_component_1", 0, 1},
        {"", 0, 1},
        {"tavin::xt", 0, 1},
        {std::nullopt, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipient.value_or("(none)"));
        auto bus = std::make_shared<sys::System_bus>();
        Bus_client client{bus};
        Target provider{"provider", bus};
        Target engine{"engine", bus};
        Rpc_node node;
        node.set_targets(provider.node_id(), engine.node_id());
        node.register_on(bus);
        const auto answer = client.ask(node.node_id(), make_call(c.recipient));
        ASSERT_TRUE(answer);
        // One error per target that handled the call: without a recipient the single answer
        // carries 1 + 1 = 2.
        EXPECT_EQ(errors_of(answer).size(), c.to_provider + c.to_engine);
        EXPECT_TRUE(test::nothing_within([&] { return client.answers.items().size() > 1; })) << "a second answer";
        EXPECT_EQ(provider.calls.items().size(), c.to_provider);
        EXPECT_EQ(engine.calls.items().size(), c.to_engine);
    }
}

TEST(RpcNode, AnswersWithAnErrorWhenATargetIsMissing) {
    auto bus = std::make_shared<sys::System_bus>();
    Bus_client client{bus};
    auto engine = std::make_unique<Target>("engine", bus);
    Rpc_node node;
    // The first number no node holds.
    node.set_targets(engine->node_id() + 100, engine->node_id());
    node.register_on(bus);
    // The error is the sole entry, so a call meant for an extension does not fall back to the
    // engine when the provider is missing.
    const auto to_extension = client.ask(node.node_id(), make_call("tavin::xtn::a::B"));
    ASSERT_TRUE(to_extension);
    EXPECT_EQ(errors_of(to_extension),
              std::vector<std::string>{"No extension provider node takes remote procedure calls."});
    // Without recipient the engine's share still comes back, once.
    const auto to_both = client.ask(node.node_id(), make_call(std::nullopt));
    ASSERT_TRUE(to_both);
    EXPECT_EQ(errors_of(to_both), std::vector<std::string>{"engine"});
    // Both calls share one client, so two answers are expected in total and a third would be a
    // duplicate.
    EXPECT_TRUE(test::nothing_within([&] { return client.answers.items().size() > 2; })) << "a second answer";
    EXPECT_EQ(client.answers.items().size(), 2u);
}

} // namespace
} // namespace tavin::lyr::msg::system_v2::pimpl
