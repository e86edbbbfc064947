// Wire rules of the descriptive messages of the control protocol: catalogues,
// plug-in descriptions, discovery results, file-system entries, data content
// and remote procedure calls.

#include <google/protobuf/text_format.h>
#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Discovery.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "wire_bytes.h"

namespace {

namespace pb = tavin::pb::controlmessages::v1;
using tavin::test::hex_bytes;
using tavin::test::new_message;
using tavin::test::to_hex;

// Each row gives a message in text form and whether it is complete. An empty container such as
// OutputCatalog is complete, but once an entry is present, that entry's own required fields count.
// The rows therefore mostly leave out one field at a time, both at the top level and inside nested
// entries.
TEST(Descriptions, RequiredFields) {
    // Complete definitions shared by several rows. The two kinds of definition have separate
    // ValueType enums, and COMMAND is the spelling of the grabber one.
    const std::string property_definition = "Name: \"p\" ValueType: STRING Required: false";
    const std::string grabber_property = "Name: \"p\" ValueType: COMMAND Required: true";
    struct Case {
        const char* type;
        std::string text;
        bool complete;
    } cases[] = {
        {"events.LogMessageEventMessage", "", false},
        {"events.LogMessageEventMessage", "Message: \"m\"", true},
        {"events.LogMessageEventMessage", "severity: SEV_ERROR Tag: \"t\" Multiplicity: 2", false},

        {"OutputCatalog", "", true},
        {"OutputCatalog", "Entries { Url: \"tavin:/pipe\" Direction: OUTGOING Name: \"out\" }", true},
        {"OutputCatalog", "Entries { Url: \"tavin:/pipe\" Name: \"out\" }", false},
        {"OutputCatalog", "Entries { Direction: INCOMING Name: \"in\" }", false},
        {"OutputCatalog", "Entries { Url: \"tavin:/pipe\" Direction: INCOMING }", false},
        {"OutputCatalog",
         "Entries { Url: \"u\" Direction: OUTGOING Name: \"n\" Grabbers { Name: \"g\" Type: \"t\" } }", true},
        {"OutputCatalog", "Entries { Url: \"u\" Direction: OUTGOING Name: \"n\" Grabbers { Name: \"g\" } }", false},
        {"OutputCatalog", "Entries { Url: \"u\" Direction: OUTGOING Name: \"n\" Grabbers { Type: \"t\" } }", false},
        {"OutputCatalog", "Entries { Url: \"u\" Direction: OUTGOING Name: \"n\" Options { Key: \"k\" } }", false},
        {"OutputCatalog", "Entries { Url: \"u\" Direction: OUTGOING Name: \"n\" Options { Value: \"v\" } }", false},

        {"PipelineComponentPlugin", "Name: \"c\" DisplayName: \"C\" IsReceiving: false IsSending: false", true},
        {"PipelineComponentPlugin", "Name: \"c\" DisplayName: \"C\" IsReceiving: true", false},
        {"PipelineComponentPlugin", "DisplayName: \"C\" IsReceiving: true IsSending: true", false},
        {"PipelineComponentPlugin",
         "Name: \"c\" DisplayName: \"C\" IsReceiving: true IsSending: true SupportedProperties { " +
             property_definition + " } InputPipes {} Keywords {}",
         true},
        {"PipelineComponentPlugin",
         "Name: \"c\" DisplayName: \"C\" IsReceiving: true IsSending: true SupportedProperties { Name: \"p\" "
         "ValueType: STRING }",
         false},

        {"GrabberPlugin", "Name: \"g\" DisplayName: \"G\" CanReceive: false", true},
        {"GrabberPlugin", "Name: \"g\" DisplayName: \"G\"", false},
        {"GrabberPlugin",
         "Name: \"g\" DisplayName: \"G\" CanReceive: true SupportedProperties { " + grabber_property + " }", true},
        {"GrabberPlugin", "Name: \"g\" DisplayName: \"G\" CanReceive: true SupportedProperties { Name: \"p\" }",
         false},
        {"GrabberPlugin",
         "Name: \"g\" DisplayName: \"G\" CanReceive: true GrabberStreamIndexConfiguration { "
         "MinimumStreamIndexCount: 1 MaximumStreamIndexCount: 2 }",
         true},
        {"GrabberPlugin",
         "Name: \"g\" DisplayName: \"G\" CanReceive: true GrabberStreamIndexConfiguration { "
         "MinimumStreamIndexCount: 1 }",
         false},

        {"discovery.DiscoveredDeviceMessage", "GrabberType: \"t\" GrabberName: \"n\"", true},
        {"discovery.DiscoveredDeviceMessage", "GrabberType: \"t\" DeviceId: \"d\" DiscovererId: \"x\"", false},
        {"discovery.DiscoveredDeviceMessage", "GrabberType: \"t\" GrabberName: \"n\" Properties { Key: \"k\" }", true},
        {"discovery.DiscoveredDeviceMessage",
         "GrabberType: \"t\" GrabberName: \"n\" Properties { Values { StringValue: \"v\" } }", false},
        {"discovery.DiscoveredDeviceMessage",
         "GrabberType: \"t\" GrabberName: \"n\" PropertyDefinitions { Name: \"p\" Required: true }", false},
        {"discovery.DiscoveredSystemMessage", "", true},

        {"FileSystemEntry", "Type: FILE Name: \"a.txt\"", true},
        {"FileSystemEntry", "Name: \"a.txt\"", false},
        {"FileSystemEntry", "Type: DISK", false},
        {"DataContent", "", true},

        {"RPCResponse", "errors: \"e\" MethodDescriptions {}", true},
        {"RPCResponse", "Properties { " + property_definition + " } PropertyValues { Key: \"k\" }", true},
        {"RPCResponse", "Properties { Name: \"p\" ValueType: STRING }", false},
        {"RPCResponse", "PropertyValues { Values { StringValue: \"v\" } }", false},
        {"RPCRequest", "Properties { Values {} }", false},

        {"Service", "services { services { name: \"edit\" } }", true},
        {"SystemCatalog", "NetworkInterfaces { addresses {} }", true},
    };
    for (const auto& c : cases) {
        // Rows name their type relative to the package, so events and discovery types carry their
        // sub-package. The prefix makes the full name used to create the message at run time.
        const auto type = "tavin.pb.controlmessages.v1." + std::string(c.type);
        SCOPED_TRACE(type + " { " + c.text + " }");
        auto message = new_message(type);
        google::protobuf::TextFormat::Parser parser;
        // Without this the text parser would itself reject the incomplete rows, and the assertion
        // below would end the test before the binary rules were checked.
        parser.AllowPartialMessage(true);
        ASSERT_TRUE(parser.ParseFromString(c.text, message.get()));
        EXPECT_EQ(message->IsInitialized(), c.complete);
        auto parsed = new_message(type);
        // The same verdict must come from the wire. Partial serialisation lets incomplete rows
        // reach the parser, which then has to refuse them.
        EXPECT_EQ(parsed->ParseFromString(message->SerializePartialAsString()), c.complete);
    }
}

// Values an enumeration does not declare stay out of the field, are kept as
// unknown fields and go out again unchanged.
TEST(Descriptions, UnknownEnumerationValuesSurvive) {
    // Each row ends with the undeclared value, even where that breaks number order. In 10 01 08
    // 04, field 2 holds a declared value and field 1 the undeclared 4. Since unknown fields are
    // written last, only this arrangement comes back byte for byte. A new row has to follow it.
    struct Case {
        const char* type;
        const char* bytes;
        const char* field;
    } cases[] = {
        {"events.EventBase", "08 3E", "Type"},
        {"events.ConnectionStateEventMessage", "08 04", "connectionState"},
        {"events.NewPipelineStateEventMessage", "10 01 08 04", "State"},
        {"events.NewPipelineStateEventMessage", "08 01 10 09", "RecordingState"},
        {"events.LogMessageEventMessage", "0A 01 6D 10 05", "severity"},
        {"events.DataContentUpdateEventMessage", "08 01 08 02 08 04", "ContentTypes"},
        {"OutputCatalogEntry", "0A 01 75 2A 01 6E 20 07", "Direction"},
        {"discovery.DiscoveredSystemMessage", "08 02", "system"},
        {"discovery.DiscoveredSystemMessage", "08 7F", "system"},
        {"Service", "20 0B", "protocol"},
        {"FileSystemEntry", "12 01 61 08 00", "Type"},
        {"FileSystemEntry", "12 01 61 08 04", "Type"},
        {"DataContent", "08 04", "Type"},
        {"GetDataContentRequestMessage", "08 00", "ContentTypes"},
        {"PipelineComponentPropertyDefinition", "0A 01 70 18 01 10 0F", "ValueType"},
        {"GrabberPropertyDefinition", "0A 01 70 18 01 10 0D", "ValueType"},
        {"GrabberPropertyDefinition", "0A 01 70 10 00 18 01 58 04", "Availability"},
        {"GrabberPlugin", "0A 01 67 12 01 47 18 00 38 07", "Type"},
        {"GetRunningStateResponseMessage", "10 00 08 04", "State"},
        {"ToggleDayNightRequestMessage", "08 00", "State"},
        {"RequestBase", "08 01 10 5B", "Type"},
    };
    for (const auto& c : cases) {
        const auto type = "tavin.pb.controlmessages.v1." + std::string(c.type);
        SCOPED_TRACE(type + " " + c.bytes);
        const auto bytes = hex_bytes(c.bytes);
        auto message = new_message(type);
        // Where the enum field is required, as Type is in EventBase, the undeclared value leaves
        // it absent and a strict parse would fail.
        ASSERT_TRUE(message->ParsePartialFromString(bytes));
        // The lookup is case-sensitive, so rows use the schema's own spelling, such as severity
        // beside Type.
        const auto* field = message->GetDescriptor()->FindFieldByName(c.field);
        ASSERT_NE(field, nullptr);
        const auto* reflection = message->GetReflection();
        // HasField may not be called on a repeated field, so the elements are checked one by one
        // instead. For 08 01 08 02 08 04 the list keeps 1 and 2, and 4 must not appear in it.
        if (field->is_repeated()) {
            for (int i = 0; i < reflection->FieldSize(*message, field); ++i)
                EXPECT_NE(field->enum_type()->FindValueByNumber(reflection->GetRepeatedEnumValue(*message, field, i)),
                          nullptr);
        } else {
            EXPECT_FALSE(reflection->HasField(*message, field));
        }
        const auto& unknown = reflection->GetUnknownFields(*message);
        // Exactly one unknown field shows that the declared values in the row were all recognised.
        // Its number then ties it to the enum field under test.
        ASSERT_EQ(unknown.field_count(), 1);
        EXPECT_EQ(unknown.field(0).number(), field->number());
        // Both sides are turned into hex so that a failure prints readable bytes.
        EXPECT_EQ(to_hex(message->SerializePartialAsString()), to_hex(bytes));
    }
}

// mac is field 14 without packing, so each value carries its own key, 14 * 8 = 112 or 70 in hex.
// The values are varints and not raw bytes: 255 needs two bytes, FF 01.
TEST(Descriptions, MacBytesAreUnpacked) {
    pb::NetworkAddress address;
    for (int b : {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF}) address.add_mac(b);
    EXPECT_EQ(to_hex(address.SerializeAsString()), "70 00 70 1A 70 2B 70 3C 70 4D 70 FF 01");

    pb::NetworkAddress packed;
    // The packed form has one key, 72, which is 14 * 8 + 2, and one length. The length is 7 for
    // six values because 255 takes two bytes.
    ASSERT_TRUE(packed.ParseFromString(hex_bytes("72 07 00 1A 2B 3C 4D FF 01")));
    ASSERT_EQ(packed.mac_size(), 6);
    EXPECT_EQ(packed.mac(5), 255);
    // Reading accepts both forms, but writing follows the schema, so packed input comes out
    // unpacked.
    EXPECT_EQ(packed.SerializeAsString(), address.SerializeAsString());
}

// An unset minimum writes nothing, so a range with only an upper bound stays distinct from one
// whose minimum is 0.
TEST(Descriptions, NumericRangeWithMaximumOnly) {
    pb::NumericRange range;
    range.set_maximum(1.5);
    // 11 is field 2 as a 64-bit value, followed by 1.5 as a little-endian double, whose high bytes
    // 3F F8 come last.
    EXPECT_EQ(to_hex(range.SerializeAsString()), "11 00 00 00 00 00 00 F8 3F");
    range.set_minimum(-2);
    // The minimum was set second but is field 1, so it is written first: key 09, then -2, which
    // ends in C0.
    EXPECT_EQ(to_hex(range.SerializeAsString()), "09 00 00 00 00 00 00 00 C0 11 00 00 00 00 00 00 F8 3F");
}

// The odd spellings are part of the text format and of the generated identifiers. Correcting one
// in the schema would leave the binary numbers alone but break text that uses the old name, and
// code that refers to it.
TEST(Descriptions, MisspelledNamesAreTheTextNames) {
    pb::PipelineComponentPropertyDefinition definition;
    definition.set_name("p");
    definition.set_valuetype(pb::PipelineComponentPropertyDefinition::COMMNAD);
    definition.set_required(true);
    pb::PipelineComponentPropertyDefinition parsed;
    ASSERT_TRUE(parsed.ParseFromString(definition.SerializeAsString()));
    // The wire carries only the number 9; the name printed below is looked up again from the
    // schema.
    EXPECT_EQ(parsed.valuetype(), 9);
    std::string text;
    google::protobuf::TextFormat::PrintToString(parsed, &text);
    EXPECT_NE(text.find("ValueType: COMMNAD"), std::string::npos) << text;
    // The grabber enum spells the same word normally, so the two names cannot be swapped between
    // the definitions.
    EXPECT_EQ(pb::GrabberPropertyDefinition::GrabberPropertyValueType_Name(pb::GrabberPropertyDefinition::COMMAND),
              "COMMAND");

    pb::Service service;
    // Nothing is set, so this is the first declared enumerator.
    EXPECT_EQ(service.protocol(), pb::Service::UNKNWON);
    EXPECT_EQ(pb::Service::Protocol_Name(service.protocol()), "UNKNWON");
    pb::Service::Protocol protocol;
    // Parsing a name needs the exact enumerator, prefix included, and yields the number that goes
    // on the wire, here 7.
    EXPECT_TRUE(pb::Service::Protocol_Parse("P_ZMQ_PULL", &protocol));
    EXPECT_EQ(protocol, 7);

    pb::FileSystemEntry entry;
    // For a file-system entry the default is a declared, meaningful value, so an unset type reads
    // as DISK. Code that needs to tell the two apart must check presence.
    EXPECT_EQ(entry.type(), pb::FileSystemEntry::DISK);
    pb::DataContent content;
    EXPECT_EQ(content.type(), pb::CONFIGURATION);
}

// Service contains a list of itself. The three levels set different fields, and the parse still
// succeeds, which shows that none of the fields left out at a level is required.
TEST(Descriptions, NestedServicesRoundTrip) {
    pb::Service web;
    web.set_urn("tavin:service/webbuilder");
    web.set_protocol(pb::Service::P_HTTP_GET);
    // The returned pointer refers to an element owned by web, so changes made through edit are
    // part of what web serialises.
    auto* edit = web.add_services();
    // The braces are ordinary characters to protobuf; the placeholders travel as written.
    edit->set_url("http://h/webbuilder?action=edit&id={id}&type={type}");
    edit->add_services()->set_custom_protocol("x");
    pb::Service parsed;
    ASSERT_TRUE(parsed.ParseFromString(web.SerializeAsString()));
    EXPECT_EQ(parsed.SerializeAsString(), web.SerializeAsString());
    // The innermost service is read by position, so this also checks that nesting and order
    // survive, beyond the equality of the bytes.
    EXPECT_EQ(parsed.services(0).services(0).custom_protocol(), "x");
}

} // namespace
