/*
 * Pins down how pipeline messages behave as protobuf bytes: field order, varint length, required
 * fields and enum numbers outside the schema. Messages start as text format read by from_text, as
 * setter calls or as hexadecimal strings turned into bytes by hex_bytes, and the results are
 * compared as bytes or as parse outcomes. The tests share no state. Incomplete messages go through
 * the partial variants of the protobuf calls, because the ordinary parse refuses a message that
 * lacks a required field.
 */
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include "wire_bytes.h"

namespace {

namespace pb = tavin::pb::controlmessages::v1;
using tavin::test::hex_bytes;
using tavin::test::to_hex;

// AllowPartialMessage lets missing required fields through, so a test can build an incomplete
// message and check it afterwards. Text that does not parse fails the test without stopping it,
// and the message is still returned.
pb::Pipeline from_text(const std::string& text) {
    pb::Pipeline pipeline;
    google::protobuf::TextFormat::Parser parser;
    parser.AllowPartialMessage(true);
    EXPECT_TRUE(parser.ParseFromString(text, &pipeline)) << text;
    return pipeline;
}

TEST(Pipeline, UnknownVersionIsATenByteVarint) {
    pb::Pipeline pipeline;
    // A negative value is sign-extended to 64 bits before it becomes a varint, and 64 bits in
    // groups of seven take ten bytes. The leading 18 is the tag: field 3 shifted left by three,
    // plus wire type 0.
    pipeline.set_version(-1);
    EXPECT_EQ(to_hex(pipeline.SerializeAsString()), "18 FF FF FF FF FF FF FF FF FF 01");
    pipeline.set_version(3);
    EXPECT_EQ(to_hex(pipeline.SerializeAsString()), "18 03");

    pb::Pipeline parsed;
    ASSERT_TRUE(parsed.ParseFromString(hex_bytes("18 FF FF FF FF FF FF FF FF FF 01")));
    EXPECT_EQ(parsed.version(), -1);
}

TEST(Pipeline, RecordingSettingsGoOnTheWireInNumberOrder) {
    const auto pipeline = from_text(R"(
        RecordingSettings {
          Name: "n"
          NameSuffix: "s"
          PipelineInputPipes { Id: 1 }
          PipelineComponents { ComponentType: "c" Id: 2 }
          PipelineOutputPipes { Id: 3 }
          PipelineComponentConnections { FromId: 1 ToId: 2 Order: 0 ThreadMode: UNKNOWN }
          MaximumPipelineTotalSize: 4
          MaximumPipelineSingleFileSize: 5
        })");
    // The text gives NameSuffix second, yet it is written after both sizes because its number is
    // 6. The outer 12 23 is field 2 with a length of 35 bytes: 3 + 7 + 10 + 4 + 3 + 4 + 4. Order 0
    // and ThreadMode UNKNOWN still appear, as 18 00 and 20 00, because they were set explicitly.
    EXPECT_EQ(to_hex(pipeline.SerializeAsString()),
              "12 23"
              " 0A 01 6E"                               // 1 Name
              " 12 05 0A 01 63 18 02"                   // 2 component
              " 1A 08 08 01 10 02 18 00 20 00"          // 3 connection
              " 20 04 28 05"                            // 4, 5 sizes
              " 32 01 73"                               // 6 NameSuffix
              " 3A 02 08 01"                            // 7 input pipe
              " 42 02 08 03");                          // 8 output pipe
}

TEST(Pipeline, RequiredFieldsDecideWhetherThePipelineParses) {
    const std::string connection = "FromId: 1 ToId: 2 Order: 0 ThreadMode: SINGLE_THREADED";
    struct Case {
        const char* name;
        std::string text;
        bool complete;
    } cases[] = {
        {"empty pipeline", "", true},
        {"version only", "Version: 3", true},
        {"settings without Name", "RecordingSettings {}", false},
        {"complete connection", "RecordingSettings { Name: \"n\" PipelineComponentConnections { " + connection + " } }",
         true},
        {"connection without Order",
         "RecordingSettings { Name: \"n\" PipelineComponentConnections { FromId: 1 ToId: 2 ThreadMode: UNKNOWN } }",
         false},
        {"connection without ThreadMode",
         "RecordingSettings { Name: \"n\" PipelineComponentConnections { FromId: 1 ToId: 2 Order: 0 } }", false},
        {"connection layout without SinkConnector",
         "RecordingSettings { Name: \"n\" PipelineComponentConnections { " + connection +
             " ConnectionLayoutInformation { SourceConnector: \"a\" } } }",
         false},
        {"pipe without Id", "RecordingSettings { Name: \"n\" PipelineInputPipes { Name: \"in\" } }", false},
        {"component without ComponentType", "RecordingSettings { Name: \"n\" PipelineComponents { Id: 1 } }", false},
        {"component without Id", "RecordingSettings { Name: \"n\" PipelineComponents { ComponentType: \"c\" } }",
         false},
        {"property without Key",
         "RecordingSettings { Name: \"n\" PipelineComponents { ComponentType: \"c\" Id: 1 Properties { Values { "
         "StringValue: \"1\" } } } }",
         false},
        {"string and blob value together",
         "RecordingSettings { Name: \"n\" PipelineComponents { ComponentType: \"c\" Id: 1 Properties { Key: \"k\" "
         "Values { StringValue: \"1\" BlobValue { Bytes: \"x\" } } } } }",
         true},
        {"blob without Bytes",
         "RecordingSettings { Name: \"n\" PipelineComponents { ComponentType: \"c\" Id: 1 Properties { Key: \"k\" "
         "Values { BlobValue { Name: \"x\" } } } } }",
         false},
        {"layout without Size",
         "RecordingSettings { Name: \"n\" PipelineOutputPipes { Id: 1 Layout { Location { X: 1 Y: 2 } } } }", false},
        {"point without Y",
         "RecordingSettings { Name: \"n\" PipelineOutputPipes { Id: 1 Layout { Location { X: 1 } Size { Width: 1 "
         "Height: 1 } } } }",
         false},
        {"grabber without GrabberType", "Grabbers { Name: \"g\" }", false},
        {"complete grabber", "Grabbers { Name: \"g\" GrabberType: \"t\" StreamIndices: \"0\" }", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pipeline = from_text(c.text);
        EXPECT_EQ(pipeline.IsInitialized(), c.complete);
        // The partial serialisation skips the required-field check, so a refusal has to come from
        // ParseFromString. The receiving side must reach the same verdict as IsInitialized, also
        // for fields missing several levels down.
        pb::Pipeline parsed;
        EXPECT_EQ(parsed.ParseFromString(pipeline.SerializePartialAsString()), c.complete);
    }
}

TEST(Pipeline, UnknownThreadingModeIsKept) {
    // Connection 1 -> 2, Order 0, ThreadMode 7.
    const auto bytes = hex_bytes("08 01 10 02 18 00 20 07");
    // The bytes 20 07 are field 4 with a value the enumeration does not define. The parser moves
    // it to the unknown fields and leaves ThreadMode unset, so the full parse fails its
    // required-field check.
    pb::PipelineComponentConnection connection;
    EXPECT_FALSE(connection.ParseFromString(bytes)) << "ThreadMode counts as absent";
    ASSERT_TRUE(connection.ParsePartialFromString(bytes));
    EXPECT_FALSE(connection.has_threadmode());
    // Unknown fields are written after the known ones. Field 4 was last in the input too, so the
    // bytes match exactly.
    EXPECT_EQ(connection.SerializePartialAsString(), bytes);
}

} // namespace
