/*
 * Passes control messages to the RPC manager, which writes its response into the same message: one
 * answer per call, in the order of the calls. Helpers build the request and reach the answers
 * through protobuf extensions. The tests follow errors that stay with their own call, echoed ids,
 * requests that get no response, replaced handlers, and the owner's properties, which feed both
 * the display name and the capabilities listing.
 */
#include "tavin/cmp/msg/rpc_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/pimpl/property_manager.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/cmp/property_value_list.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/RPC.pb.h"

namespace tavin::cmp::msg {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;

// MutableExtension creates the payload, so the request has one even before a call is added. The
// returned reference points into the message, so adding calls through it changes the message,
// which must outlive it.
pbc::RPCRequestMessage& make_rpc(pbc::MessageBase& message, int id = 5) {
    message.mutable_request()->set_id(id);
    message.mutable_request()->set_type(pbc::REMOTE_PROCEDURE_CALL);
    return *message.mutable_request()->MutableExtension(pbc::RPCRequestMessage::RPCRequest);
}

// Returns a reference into the message. Without a response it would name protobuf's default
// instance, which has no answers, so tests check the count before they index.
const pbc::RPCResponseMessage& answers(const pbc::MessageBase& message) {
    return message.response().GetExtension(pbc::RPCResponseMessage::RPCResponse);
}

// The manager the engine node builds for a call without recipient.
struct Engine_node_manager {
    Engine_node_manager() : manager(Text("Scheduler_engine_node")) {
        Property_value_list clients;
        clients.add(std::string("first"), Text("first"), Text(""));
        clients.add(std::string("second"), Text("second"), Text(""));
        manager.add_shared_property(
            "rpc-clients", make_choice_property(Text("Rpc."), Text("Component supporting rpc."), "first", clients));
        // The ids handed over here are those the capabilities answer leaves out of its property
        // list.
        manager.add_get_capabilities_method(get_common_property_ids());
    }
    Rpc_manager manager;
};

// The common values of the owner the tests give their manager.
Common_values owner_values() {
    Common_values values;
    values.instance_id = "cam-1";
    return values;
}

TEST(RpcManager, AnswersEveryCallInOrderWithItsOwnErrors) {
    Engine_node_manager fixture;
    pbc::MessageBase message;
    auto& calls = make_rpc(message);
    calls.add_requests();                                      // no method
    calls.add_requests()->set_method("get_capabilities");
    calls.add_requests()->set_method("reboot");                // not in the table

    fixture.manager.process_request(message);

    ASSERT_TRUE(message.has_response());
    EXPECT_EQ(message.response().responseto(), 5);
    EXPECT_EQ(message.response().type(), pbc::REMOTE_PROCEDURE_CALL);
    // Two of the three calls fail, but their errors stand in their own answers and the response
    // itself reports none.
    EXPECT_EQ(message.response().errors_size(), 0);
    const auto& rpc = answers(message);
    ASSERT_EQ(rpc.response_size(), 3);
    ASSERT_EQ(rpc.response(0).errors_size(), 1);
    EXPECT_EQ(rpc.response(0).errors(0), "Scheduler_engine_node: No RPC method");
    EXPECT_EQ(rpc.response(1).errors_size(), 0);
    ASSERT_EQ(rpc.response(2).errors_size(), 1);
    EXPECT_EQ(rpc.response(2).errors(0),
              "Scheduler_engine_node: Error in RPC method 'reboot': Unhandled RPC method.");

    // The capabilities: the visible property and the one method.
    const auto& capabilities = rpc.response(1);
    ASSERT_EQ(capabilities.properties_size(), 1);
    EXPECT_EQ(capabilities.properties(0).id(), "rpc-clients");
    EXPECT_EQ(capabilities.properties(0).defaultvalue(), "first");
    EXPECT_EQ(capabilities.propertyvalues_size(), 0);
    ASSERT_EQ(capabilities.methoddescriptions_size(), 1);
    EXPECT_EQ(capabilities.methoddescriptions(0).name(), "get_capabilities");
    // The length pins the whole text without repeating it. The 23 characters compared next are the
    // 21 of the title sentence and two line breaks.
    EXPECT_EQ(capabilities.methoddescriptions(0).description().size(), 161u);
    EXPECT_EQ(capabilities.methoddescriptions(0).description().substr(0, 23), "Get RPC capabilities.\n\n");
}

TEST(RpcManager, EchoesCallIdsAndLeavesOtherMessagesAlone) {
    Engine_node_manager fixture;
    pbc::MessageBase message;
    auto& calls = make_rpc(message);
    // The id is echoed although the call names no method and so can't succeed. The second call has
    // no id, and its answer must leave the field unset instead of reporting 0.
    calls.add_requests()->set_id(42);
    calls.add_requests();
    fixture.manager.process_request(message);
    const auto& rpc = answers(message);
    ASSERT_EQ(rpc.response_size(), 2);
    EXPECT_TRUE(rpc.response(0).has_id());
    EXPECT_EQ(rpc.response(0).id(), 42);
    EXPECT_FALSE(rpc.response(1).has_id());

    pbc::MessageBase other;
    other.mutable_request()->set_id(1);
    other.mutable_request()->set_type(pbc::GET_PIPELINE);
    fixture.manager.process_request(other);
    EXPECT_FALSE(other.has_response());

    // Built by hand because make_rpc would create the payload. The RPC type alone isn't enough to
    // get a response.
    pbc::MessageBase without_payload;
    without_payload.mutable_request()->set_id(1);
    without_payload.mutable_request()->set_type(pbc::REMOTE_PROCEDURE_CALL);
    fixture.manager.process_request(without_payload);
    EXPECT_FALSE(without_payload.has_response());
}

TEST(RpcManager, MethodExceptionBecomesAnErrorAndTheNextCallRuns) {
    // The placeholder is filled with the owner's instance id, so the name reads Owner 'cam-1' in
    // the error text as well as in display_name.
    Rpc_manager manager(Text::format("Owner '%s'"));
    Rpc_manager owner(Text("properties of the owner"));
    add_common_properties(owner_values(), owner);
    // The manager receives a pointer to the owner's property access, so the owner has to stay in
    // scope while the manager handles requests.
    manager.set_owner_properties(&owner.get_property_access());
    std::vector<int> phases;
    manager.set_phase_callback([&](const int& phase) { phases.push_back(phase); });
    int calls_seen = 0;
    manager.add_method(
        "fail", [](const pbc::RPCRequest&, pbc::RPCResponse&) { throw std::runtime_error("disk gone"); },
        Text("Fails."));
    // The second registration under the same name replaces this one. A single call therefore adds
    // 10; the old handler would have given 1, and both together 11.
    manager.add_method(
        "count", [&](const pbc::RPCRequest&, pbc::RPCResponse&) { ++calls_seen; }, Text("Old."));
    manager.add_method(
        "count", [&](const pbc::RPCRequest&, pbc::RPCResponse&) { calls_seen += 10; }, Text("Counts."));

    pbc::MessageBase message;
    auto& calls = make_rpc(message);
    calls.add_requests()->set_method("fail");
    calls.add_requests()->set_method("count");
    manager.process_request(message);

    EXPECT_EQ(calls_seen, 10);  // the replaced handler
    // The callback sees 0 and then 1, although the first handler throws.
    EXPECT_EQ(phases, (std::vector<int>{0, 1}));
    const auto& rpc = answers(message);
    ASSERT_EQ(rpc.response_size(), 2);
    ASSERT_EQ(rpc.response(0).errors_size(), 1);
    EXPECT_EQ(rpc.response(0).errors(0), "Owner 'cam-1': Exception in RPC method 'fail': disk gone");
    EXPECT_EQ(rpc.response(1).errors_size(), 0);
    EXPECT_EQ(manager.display_name(), "Owner 'cam-1'");
}

TEST(RpcManager, CapabilitiesListOwnerPropertiesFirstAndHideTheCommonOnes) {
    Rpc_manager manager(Text("Owner"));
    Rpc_manager owner(Text("properties of the owner"));
    // The owner holds the common properties as well as zoom. Only zoom and the manager's own gain
    // may be listed, which gives the size 2 with the owner's property in front.
    add_common_properties(owner_values(), owner);
    owner.add_property("zoom", make_string_property(Text("Zoom"), Text("Zoom."), "2"));
    manager.set_owner_properties(&owner.get_property_access());
    manager.add_property("gain", make_string_property(Text("Gain"), Text("Gain."), "1"));
    int refreshed = 0;
    // Counts the refreshes: the one capabilities call must cause exactly one.
    manager.set_refresh([&](Property_access&) { ++refreshed; });
    manager.add_get_capabilities_method(get_common_property_ids());

    pbc::MessageBase message;
    make_rpc(message).add_requests()->set_method("get_capabilities");
    manager.process_request(message);

    const auto& capabilities = answers(message).response(0);
    ASSERT_EQ(capabilities.properties_size(), 2);
    EXPECT_EQ(capabilities.properties(0).id(), "zoom");
    EXPECT_EQ(capabilities.properties(1).id(), "gain");
    EXPECT_EQ(refreshed, 1);
}

} // namespace
} // namespace tavin::cmp::msg
