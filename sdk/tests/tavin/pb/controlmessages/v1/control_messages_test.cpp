/*
 * Checks the generated C++ classes of the control protocol at byte level: which bytes a message
 * produces, which bytes it accepts, and what becomes of values and fields the schema does not
 * declare. Some tests build or hand-write a message, parse it and compare bytes; others read the
 * descriptors compiled into the program. Two rules run through them: a parse fails when a required
 * field is absent at some depth, and an undeclared enum value goes to the unknown fields instead
 * of its own field. The tests share only the request builder, so they can run in any order.
 */
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

#include <set>

#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include "wire_bytes.h"

namespace {

namespace pb = tavin::pb::controlmessages::v1;
using tavin::test::hex_bytes;
using tavin::test::to_hex;

// Sets both required fields of a request and nothing more. Type is not tied to a payload, so
// callers add or leave out an extension afterwards.
pb::MessageBase bare_request(std::int32_t id, pb::MessageType type) {
    pb::MessageBase message;
    message.mutable_request()->set_id(id);
    message.mutable_request()->set_type(type);
    return message;
}

TEST(ControlMessages, EnvelopeBytes) {
    pb::MessageBase empty;
    EXPECT_EQ(empty.SerializeAsString(), "");
    pb::MessageBase parsed;
    EXPECT_TRUE(parsed.ParseFromString(""));
    EXPECT_TRUE(parsed.IsInitialized());

    // 0A is field 1 as a length-delimited value and 04 its length. Inside, 08 01 is Id 1 and 10 3A
    // is Type 58, PING.
    EXPECT_EQ(to_hex(bare_request(1, pb::PING).SerializeAsString()), "0A 04 08 01 10 3A");

    // Negative Ids are ten-byte varints like every negative int32.
    EXPECT_EQ(to_hex(bare_request(-1, pb::PING).SerializeAsString()),
              "0A 0D 08 FF FF FF FF FF FF FF FF FF 01 10 3A");

    // An empty payload is its field number with length 0.
    auto start = bare_request(2, pb::START_PIPELINE);
    // The call alone makes the extension present, although nothing is set in the payload it
    // returns. The key is 50 * 8 + 2 = 402, written as the varint 92 03 and followed by length 00.
    start.mutable_request()->MutableExtension(pb::StartPipelineRequestMessage::StartPipelineRequest);
    EXPECT_EQ(pb::StartPipelineRequestMessage().SerializeAsString(), "");
    EXPECT_EQ(to_hex(start.SerializeAsString()), "0A 07 08 02 10 32 92 03 00");
}

TEST(ControlMessages, ExactlyTheDeclaredMessageTypesAreValid) {
    // 50 to 90 is 41 numbers; without the gaps at 80 and 82, 39 remain, the count the descriptor
    // must report.
    std::set<int> declared;
    for (int v = 50; v <= 90; ++v)
        if (v != 80 && v != 82) declared.insert(v);
    const auto* descriptor = pb::MessageType_descriptor();
    ASSERT_EQ(descriptor->value_count(), 39);
    // The scan runs past both ends and over the gaps, so it catches an added number as well as a
    // missing one.
    for (int v = -2; v <= 200; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(pb::MessageType_IsValid(v), declared.count(v) == 1);
    }
    const auto* start = descriptor->FindValueByName("START_PIPELINE");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->number(), 50);
    EXPECT_EQ(descriptor->FindValueByName("GET_SERVICES")->number(), 90);
    EXPECT_EQ(descriptor->FindValueByName("start_pipeline"), nullptr);
    // value(0) goes by declaration order. An unset proto2 enum field reads as this value, so
    // reordering the enum would change what an unset Type returns.
    EXPECT_EQ(descriptor->value(0)->name(), "START_PIPELINE") << "first declared value is the default";
}

// An undeclared number is stored as an unknown field, which leaves the required Type absent. That
// absence is what makes the strict parse fail; the partial parse skips the check and lets the test
// look at what was stored.
TEST(ControlMessages, TypesOutsideTheDeclaredOnesFailTheBinaryParse) {
    for (int type : {0, 49, 80, 82, 91, 1000}) {
        SCOPED_TRACE(type);
        // A request with Id 7 and the Type written as a one- or two-byte varint.
        std::string request = hex_bytes("08 07 10");
        if (type < 128) {
            request += static_cast<char>(type);
        } else {
            // 1000 takes two bytes, low seven bits first: 1000 & 0x7F is 68, sent as E8 with the
            // continuation bit, and 1000 >> 7 is 07.
            request += static_cast<char>((type & 0x7F) | 0x80);
            request += static_cast<char>(type >> 7);
        }
        // Wraps the request as field 1 of the envelope. A single length byte is enough because the
        // request is 4 or 5 bytes long.
        const auto bytes = std::string("\x0A", 1) + static_cast<char>(request.size()) + request;

        pb::MessageBase strict;
        EXPECT_FALSE(strict.ParseFromString(bytes));

        pb::MessageBase lenient;
        ASSERT_TRUE(lenient.ParsePartialFromString(bytes));
        EXPECT_FALSE(lenient.request().has_type());
        EXPECT_EQ(lenient.request().unknown_fields().field_count(), 1);
        // Unknown fields are written after the known ones. Type came last in the input, so the
        // order of the bytes is restored as well.
        EXPECT_EQ(lenient.SerializePartialAsString(), bytes) << "the value is written back unchanged";
    }
}

// Each case is checked twice, on the message as built and on its parsed bytes, because both must
// apply the required-field rule through nested messages, repeated entries and extensions alike.
TEST(ControlMessages, MissingRequiredFieldsAtAnyDepthFailTheParse) {
    struct Case {
        const char* name;
        pb::MessageBase message;
        bool parses;
    };
    auto no_description = bare_request(1, pb::SET_PIPELINE);
    no_description.mutable_response()->set_responseto(1);
    no_description.mutable_response()->set_type(pb::SET_PIPELINE);
    no_description.mutable_response()->add_errors();

    // Messages copy by value, so completing the copy leaves the incomplete original available for
    // its own case.
    auto with_description = no_description;
    with_description.mutable_response()->mutable_errors(0)->set_description("refused");

    // Nothing in the schema links Type to an extension, so a missing payload parses. Code that
    // handles a request has to test for the payload itself.
    auto set_pipeline_without_payload = bare_request(1, pb::SET_PIPELINE);

    auto property_without_key = bare_request(1, pb::SET_COMPONENT_PROPERTY_VALUE);
    auto* set_value = property_without_key.mutable_request()->MutableExtension(
        pb::SetComponentPropertyValueRequestMessage::SetComponentPropertyValueRequest);
    set_value->set_componentname("Gate");
    // A value is present but Key is not, so the request is incomplete three levels down:
    // extension, Property, Key.
    set_value->mutable_property()->add_values()->set_stringvalue("1");

    auto property_with_key = property_without_key;
    property_with_key.mutable_request()
        ->MutableExtension(pb::SetComponentPropertyValueRequestMessage::SetComponentPropertyValueRequest)
        ->mutable_property()
        ->set_key("enabled");

    pb::MessageBase request_without_id;
    request_without_id.mutable_request()->set_type(pb::PING);

    pb::MessageBase response_without_responseto;
    response_without_responseto.mutable_response()->set_type(pb::PING);

    pb::MessageBase event_without_type;
    // Adding an empty element is enough to make the envelope incomplete, since each event present
    // needs its Type.
    event_without_type.add_events();

    auto toggle = bare_request(1, pb::TOGGLE_DAY_NIGHT);
    // The payload is present but empty, and its State is required. Without this line the request
    // would parse, as the SET_PIPELINE case does.
    toggle.mutable_request()->MutableExtension(pb::ToggleDayNightRequestMessage::ToggleDayNightRequest);

    Case cases[] = {
        {"ResponseError without Description", no_description, false},
        {"ResponseError with Description", with_description, true},
        {"SET_PIPELINE without its payload", set_pipeline_without_payload, true},
        {"Property without Key in a payload", property_without_key, false},
        {"Property with Key in a payload", property_with_key, true},
        {"request without Id", request_without_id, false},
        {"response without ResponseTo", response_without_responseto, false},
        {"event without Type", event_without_type, false},
        {"ToggleDayNight without State", toggle, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message.IsInitialized(), c.parses);
        pb::MessageBase parsed;
        // The partial serialiser writes the message without requiring completeness, so a false
        // result here comes from the parser.
        EXPECT_EQ(parsed.ParseFromString(c.message.SerializePartialAsString()), c.parses);
    }
}

TEST(ControlMessages, ExtensionsOfOtherNumbersAreKeptAndWrittenBack) {
    // A PING that carries a SET_PIPELINE payload (51) and an unregistered
    // extension number (99).
    auto message = bare_request(3, pb::PING);
    // The payload is kept under its own number, 51, whatever the Type says.
    auto* payload = message.mutable_request()->MutableExtension(pb::SetPipelineRequestMessage::SetPipelineRequest);
    payload->mutable_pipeline()->set_version(3);
    std::string bytes = message.SerializeAsString();
    const std::string extension_99 = hex_bytes("9A 06 02 08 05");  // field 99, length 2, {1: 5}
    // bytes[1] is the length of the request, held in one byte here. It must grow by the 5 appended
    // bytes, or the parser would read them as fields of the envelope instead of the request.
    bytes[1] = static_cast<char>(bytes[1] + extension_99.size());
    bytes += extension_99;

    pb::MessageBase parsed;
    ASSERT_TRUE(parsed.ParseFromString(bytes));
    EXPECT_EQ(parsed.request().type(), pb::PING);
    EXPECT_TRUE(parsed.request().HasExtension(pb::SetPipelineRequestMessage::SetPipelineRequest));
    EXPECT_EQ(parsed.request().GetExtension(pb::SetPipelineRequestMessage::SetPipelineRequest).pipeline().version(), 3);
    // 51 is a registered extension and is parsed into its message; 99 has no registration, so it
    // alone ends up among the unknown fields.
    EXPECT_EQ(parsed.request().unknown_fields().field_count(), 1);
    EXPECT_EQ(parsed.request().unknown_fields().field(0).number(), 99);
    EXPECT_EQ(parsed.SerializeAsString(), bytes);
}

TEST(ControlMessages, AbsentRequestReadsAsDefaults) {
    pb::MessageBase message;
    EXPECT_EQ(message.request().type(), pb::START_PIPELINE);
    EXPECT_EQ(message.request().id(), 0);
    // Reading through request() does not create the request. Only the mutable accessor does, so
    // presence has to be asked for separately.
    EXPECT_FALSE(message.has_request());
    // An absent payload reads as the payload's default instance.
    const auto set_pipeline = bare_request(1, pb::SET_PIPELINE);
    const auto& absent = set_pipeline.request().GetExtension(pb::SetPipelineRequestMessage::SetPipelineRequest);
    EXPECT_FALSE(absent.has_pipeline());
    EXPECT_EQ(absent.pipeline().version(), 0);
}

TEST(ControlMessages, PayloadDefaultsAndEnumerationOrder) {
    pb::GetRunningStateResponseMessage state;
    EXPECT_EQ(state.state(), pb::GetRunningStateResponseMessage::RUNNINGSTATE_NO_PIPELINE);
    EXPECT_EQ(state.recordingstate(), pb::GetRunningStateResponseMessage::RECORDINGSTATE_NO_PIPELINE);
    // Parsing replaces the earlier content. The partial form is used because only field 1 is
    // supplied.
    ASSERT_TRUE(state.ParsePartialFromString(hex_bytes("08 01")));
    EXPECT_EQ(state.state(), pb::GetRunningStateResponseMessage::RUNNINGSTATE_RUNNING);
    ASSERT_TRUE(state.ParsePartialFromString(hex_bytes("08 02")));
    EXPECT_EQ(state.state(), pb::GetRunningStateResponseMessage::RUNNINGSTATE_INITIALIZED);
    const auto* running = pb::GetRunningStateResponseMessage::RunningState_descriptor();
    // Index 1 counts by declaration, not by number: INITIALIZED (2) is declared ahead of RUNNING
    // (1).
    EXPECT_EQ(running->value(1)->name(), "RUNNINGSTATE_INITIALIZED");
    EXPECT_EQ(running->value(1)->number(), 2);

    pb::ToggleDayNightRequestMessage toggle;
    EXPECT_EQ(toggle.state(), pb::ToggleDayNightRequestMessage::Day);
    // Day is only the value an unset field reads as; it does not satisfy the required State.
    EXPECT_FALSE(toggle.has_state());
    EXPECT_FALSE(toggle.IsInitialized());
    toggle.set_state(pb::ToggleDayNightRequestMessage::Auto);
    EXPECT_TRUE(toggle.IsInitialized());

    pb::ListDirectoryContentsRequestMessage listing;
    EXPECT_EQ(listing.shortcut(), pb::FileSystemEntry::UNKNOWN);
}

TEST(ControlMessages, ConnectionStatisticsGoOnTheWireInNumberOrder) {
    pb::ConnectionStatistics statistics;
    statistics.set_sourcecomponentname("a");
    statistics.set_sinkcomponentname("b");
    statistics.set_sourcecomponentid(1);
    statistics.set_sinkcomponentid(2);
    statistics.set_sourcepipename("o");
    statistics.set_sinkpipename("i");
    statistics.set_packetspersecond(2.5f);
    statistics.set_bytespersecond(300);
    // The setters run in declaration order, yet fields 5 and 6 are written before 7 and 8. 2D 00
    // 00 20 40 is field 5 holding the little-endian float 2.5, and 30 AC 02 is field 6 holding 300
    // = 2 * 128 + 44.
    EXPECT_EQ(to_hex(statistics.SerializeAsString()),
              "0A 01 61 12 01 62 18 01 20 02 2D 00 00 20 40 30 AC 02 3A 01 6F 42 01 69");
    // Declaration order differs: the pipe names come before the rates.
    const auto* descriptor = pb::ConnectionStatistics::descriptor();
    EXPECT_EQ(descriptor->field(4)->name(), "SourcePipeName");
    EXPECT_EQ(descriptor->field(6)->name(), "PacketsPerSecond");
}

// Pins the order of messages and imports as well as their number, so moving a declaration fails
// here even when the wire format stays the same. has_default_value() reports only defaults written
// in the schema, not the implicit first value of an enum.
TEST(ControlMessages, FileLayout) {
    const auto* file = pb::MessageBase::descriptor()->file();
    EXPECT_EQ(file->name(), "tavin/pb/controlmessages/v1/ControlMessages.proto");
    EXPECT_EQ(file->package(), "tavin.pb.controlmessages.v1");
    EXPECT_EQ(file->options().optimize_for(), google::protobuf::FileOptions::SPEED);
    EXPECT_EQ(file->message_type_count(), 77);
    EXPECT_EQ(file->message_type(0)->name(), "MessageBase");
    EXPECT_EQ(file->message_type(41)->name(), "ResponseError");
    EXPECT_EQ(file->message_type(65)->name(), "SuggestedValueMessage");
    EXPECT_EQ(file->message_type(76)->name(), "ConnectionStatistics");
    EXPECT_EQ(file->enum_type_count(), 1);
    const char* imports[] = {"GrabberPlugin", "Pipeline", "PipelineComponentPlugin", "OutputCatalog", "Events",
                             "FileSystem", "Service", "DataContent", "SystemCatalog", "RPC"};
    ASSERT_EQ(file->dependency_count(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(file->dependency(i)->name(), std::string("tavin/pb/controlmessages/v1/") + imports[i] + ".proto");
    // No field of the file declares a default of its own.
    for (int m = 0; m < file->message_type_count(); ++m)
        for (int f = 0; f < file->message_type(m)->field_count(); ++f)
            EXPECT_FALSE(file->message_type(m)->field(f)->has_default_value())
                << file->message_type(m)->field(f)->full_name();
}

} // namespace
