/*
 * Checks that the payload extensions of requests and responses are registered under the expected
 * names and numbers. The tables give each message type a name stem, the request names that break
 * the pattern and the types that have no response. The main test derives full names from them and
 * looks each one up in the descriptor pool of the linked schema, by name and by number. A new
 * message type needs a row in the first table, and an entry in the others where it is an
 * exception.
 */
#include <map>
#include <set>
#include <string>

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace {

namespace pb = tavin::pb::controlmessages::v1;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;

// Payload messages by message type: "<Stem>RequestMessage" declares
// "<Stem>Request" and "<Stem>ResponseMessage" declares "<Stem>Response".
const std::map<int, std::string> stems = {
    {50, "StartPipeline"}, {51, "SetPipeline"}, {52, "ListGrabberPlugins"}, {53, "StopPipeline"},
    {54, "DiscoverDevices"}, {55, "ListPipelineComponents"}, {56, "GetOutputCatalog"}, {57, "GetRunningState"},
    {58, "Ping"}, {59, "ListComponentInstances"}, {60, "ListGrabberInstances"},
    {61, "GetComponentPropertyValues"}, {62, "SetComponentPropertyValue"}, {63, "StartRecording"},
    {64, "StopRecording"}, {65, "PauseRecording"}, {66, "ListDirectoryContents"}, {67, "CreateDirectory"},
    {68, "SetRecordingName"}, {69, "GetRecordingName"}, {70, "AutoCalibrate"}, {71, "DeletePath"},
    {72, "RenamePath"}, {73, "GetGrabberPropertyValues"}, {74, "SetGrabberPropertyValue"},
    {75, "GetPropertyValueSuggestions"}, {76, "GetPipeline"}, {77, "GetConnectionStatistics"},
    {78, "ToggleDayNight"}, {79, "DiscoverSystems"}, {81, "LoadComponents"}, {83, "GetDataContent"},
    {84, "SetDataContent"}, {85, "GetSystemCatalog"}, {86, "GenerateKeypair"}, {87, "PersistPipeline"},
    {88, "RPC"}, {89, "GetSystemGuid"}, {90, "GetServices"},
};
// The two request extensions whose names do not follow the rule.
const std::map<int, std::string> odd_request_names = {
    {79, "DiscoverSystemRequest"},
    {85, "GetOutputSystemRequest"},
};
// Types without a response payload.
const std::set<int> without_response = {50, 51, 53, 79, 81, 84, 87};

// Ends with a dot so that a message name can be appended directly.
const std::string package = "tavin.pb.controlmessages.v1.";

// Verifies one extension from both directions: found by name it must have the right number and
// extended message, and found by number it must be the same descriptor.
void expect_extension(const std::string& full_name, const google::protobuf::Descriptor* extendee, int number,
                      const std::string& payload) {
    SCOPED_TRACE(full_name);
    const auto* pool = DescriptorPool::generated_pool();
    const auto* extension = pool->FindExtensionByName(full_name);
    // Stops this helper only; the calling loop goes on with the next payload.
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->containing_type(), extendee);
    EXPECT_EQ(extension->number(), number);
    EXPECT_EQ(extension->type(), FieldDescriptor::TYPE_MESSAGE);
    EXPECT_FALSE(extension->is_repeated());
    EXPECT_FALSE(extension->is_packed());
    EXPECT_EQ(extension->message_type()->full_name(), package + payload);
    // The extension is declared inside the very message it carries, so its scope and its type are
    // the same message.
    EXPECT_EQ(extension->extension_scope()->full_name(), package + payload);
    EXPECT_EQ(pool->FindExtensionByNumber(extendee, number), extension);
}

TEST(Extensions, EveryPayloadResolvesByItsFullName) {
    ASSERT_EQ(stems.size(), 39u);
    int responses = 0;
    for (const auto& [type, stem] : stems) {
        const auto request_message = stem + "RequestMessage";
        const auto odd = odd_request_names.find(type);
        // Only the extension name can deviate. The message name follows the stem even for 79 and
        // 85.
        const auto request_name = odd == odd_request_names.end() ? stem + "Request" : odd->second;
        // The message type doubles as the extension number, which is how a payload is matched to
        // its Type.
        expect_extension(package + request_message + "." + request_name, pb::RequestBase::descriptor(), type,
                         request_message);
        if (without_response.count(type) == 0) {
            ++responses;
            const auto response_message = stem + "ResponseMessage";
            expect_extension(package + response_message + "." + stem + "Response", pb::ResponseBase::descriptor(),
                             type, response_message);
        } else {
            // Both lookups must fail: no response message may exist, and no other message may
            // occupy that number.
            EXPECT_EQ(DescriptorPool::generated_pool()->FindMessageTypeByName(package + stem + "ResponseMessage"),
                      nullptr);
            EXPECT_EQ(DescriptorPool::generated_pool()->FindExtensionByNumber(pb::ResponseBase::descriptor(), type),
                      nullptr);
        }
    }
    // 39 types less the 7 without a response.
    EXPECT_EQ(responses, 32);
    EXPECT_EQ(pb::MessageBase::descriptor()->file()->extension_count(), 0) << "all declared inside message scopes";

    // The regular names of the two odd ones do not exist.
    const auto* pool = DescriptorPool::generated_pool();
    EXPECT_EQ(pool->FindExtensionByName(package + "GetSystemCatalogRequestMessage.GetSystemCatalogRequest"), nullptr);
    EXPECT_EQ(pool->FindExtensionByName(package + "DiscoverSystemsRequestMessage.DiscoverSystemsRequest"), nullptr);

    // The generated identifiers are the same extensions.
    EXPECT_EQ(pb::GetSystemCatalogRequestMessage::GetOutputSystemRequest.number(), 85);
    // The C++ identifiers carry the irregular names as well, so callers must use those.
    EXPECT_EQ(pb::DiscoverSystemsRequestMessage::DiscoverSystemRequest.number(), 79);
    EXPECT_EQ(pb::RPCRequestMessage::RPCRequest.number(), 88);
}

TEST(Extensions, RangesOfTheBaseMessages) {
    struct Case {
        const google::protobuf::Descriptor* descriptor;
        int first;
    } cases[] = {
        {pb::RequestBase::descriptor(), 50},
        {pb::ResponseBase::descriptor(), 50},
        {pb::events::EventBase::descriptor(), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor->full_name());
        ASSERT_EQ(c.descriptor->extension_range_count(), 1);
        EXPECT_EQ(c.descriptor->extension_range(0)->start, c.first);
        // The end is exclusive, so adding 1 makes the range reach the highest field number
        // protobuf allows.
        EXPECT_EQ(c.descriptor->extension_range(0)->end, FieldDescriptor::kMaxNumber + 1);
    }
}

} // namespace
