/*
 * Checks the conversion between protobuf messages and JSON text in both directions, including the
 * exact error line printed to standard output on failure. Most tests are tables: a row is built or
 * read, converted, and compared with literal text through the helpers write and read, which
 * capture what the conversion prints. Reading tests usually write the message back, so their
 * expected text is the writer's form and depends on the writing tests holding. The last part fills
 * messages of every schema type by reflection for a round trip, then runs conversions on several
 * threads.
 */
#include "tavin/pb/json.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/commands/PTZ.pb.h"
#include "tavin/pb/container/v1/coordinates/Geographic.pb.h"
#include "tavin/pb/container/v1/data/MediaCodecProperties.pb.h"
#include "tavin/pb/projection/Setup.pb.h"
#include "tavin/pb/schema_registration.h"

namespace {

namespace gp = google::protobuf;
namespace v1 = tavin::pb::container::v1;
using tavin::pb::from_json;
using tavin::pb::to_json_string;

// The name is looked up among the types compiled into the program, so a type whose generated code
// is not linked in gives nullptr. New() on the prototype allocates an empty message, which the
// returned pointer owns.
std::unique_ptr<gp::Message> make(const std::string& type) {
    auto descriptor = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(type);
    if (!descriptor) return nullptr;
    return std::unique_ptr<gp::Message>(gp::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
}

// Reads JSON into the message and returns what from_json printed.
std::string read(const std::string& json, gp::Message& message, bool& ok) {
    // GoogleTest allows one capture of standard output at a time, so each start must be matched by
    // its GetCapturedStdout before the next one. For that reason read and write cannot be nested
    // inside another capture.
    testing::internal::CaptureStdout();
    ok = from_json(json, message);
    return testing::internal::GetCapturedStdout();
}

// Folds text, printed error and output string into one value that a table can hold. On success
// that is the JSON alone; on failure it is the printed line, a bar and the output string. A
// failing to_json must leave its output as it was, so the part after the bar is expected to be
// "untouched".
std::string write(const gp::Message& message, bool& ok) {
    testing::internal::CaptureStdout();
    std::string json = "untouched";
    ok = tavin::pb::to_json(message, json);
    std::string printed = testing::internal::GetCapturedStdout();
    return ok ? json : printed + "|" + json;
}

TEST(Json, WritesTheWireForm) {
    // The builders are lambdas without captures, which convert to plain function pointers.
    // Messages are therefore created in the loop, a fresh one for each call of build.
    struct {
        const char* name;
        std::unique_ptr<gp::Message> (*build)();
        const char* expected;
    } cases[] = {
        {"enumerations as numbers",
         [] {
             auto m = std::make_unique<v1::data::Codec>();
             m->set_majortype(v1::data::Codec::MEDIA);
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         R"({"MajorType": 3})"},
        {"an empty nested message in an array",
         [] {
             auto m = std::make_unique<v1::BaseType>();
             m->set_sourceid("cam1");
             // Adds an element with no fields set. It has to appear as {} because dropping it
             // would change the length of the array.
             m->add_data();
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         R"({"SourceId": "cam1", "Data": [{}]})"},
        {"extensions by full name among the fields in number order",
         [] {
             // The setters run in exactly the reverse of the expected order, so the output order
             // cannot come from the order of the calls. An extension is keyed by its full name,
             // including the message that declares it, and its value is an ordinary nested object.
             auto m = std::make_unique<v1::coordinates::Coordinate>();
             m->MutableExtension(v1::coordinates::Geographic::coordinate)->set_y(52.5);
             auto* a = m->add_attributes();
             a->set_type(v1::attributes::Attribute::GENERIC);
             auto* g = a->MutableExtension(v1::attributes::GenericAttributeMessage::GenericAttribute);
             g->set_key("k");
             g->set_value("v");
             // An explicitly set false is written. The writer goes by whether a field is set, not
             // by whether it differs from its default.
             m->set_systemcoordinate(false);
             m->set_mytype(v1::coordinates::Coordinate::Geographic);
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         R"({"MyType": 100, "SystemCoordinate": false, "Attributes": [{"type": 101, )"
         R"("tavin.pb.container.v1.attributes.GenericAttributeMessage.GenericAttribute": {"Key": "k", "Value": "v"}}], )"
         R"("tavin.pb.container.v1.coordinates.Geographic.coordinate": {"Y": 52.5}})"},
        {"a PTZ command",
         [] {
             auto m = std::make_unique<v1::commands::Command>();
             m->set_mytype(v1::commands::Command::PTZ);
             auto* ptz = m->MutableExtension(v1::commands::PTZ::ptzCommand);
             ptz->set_stop(true);
             ptz->add_buttonidpressed("RESET");
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         R"({"MyType": 100, "tavin.pb.container.v1.commands.PTZ.ptzCommand": {"Stop": true, "ButtonIdPressed": ["RESET"]}})"},
        {"reals with 17 digits and always a point or an exponent",
         [] {
             auto m = std::make_unique<v1::sensors::Sensor>();
             // 17 significant digits are enough to get the same double back, which is why 0.1
             // becomes 0.10000000000000001. A whole number such as 2.0 keeps its point, so it
             // reads as a real and not as an integer, while 1e20 has its exponent for that.
             for (double d : {0.1, 2.0, 1e20, -0.5, 1e-7}) m->add_doublevalue(d);
             // The float is widened to double before it is printed, so the digits show the stored
             // float value 0.10000000149011612 and not 0.1.
             m->add_floatvalue(0.1f);
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         R"({"DoubleValue": [0.10000000000000001, 2.0, 1e20, -0.5, 9.9999999999999995e-8], )"
         R"("FloatValue": [0.10000000149011612]})"},
        {"64-bit integers as numbers, uint64 by its signed bits",
         [] {
             auto m = std::make_unique<v1::sensors::Sensor>();
             // All 64 bits set is -1 when read as signed, and that is the number expected in the
             // text. The reader turns it back, so values from 2 to the power 63 upwards survive
             // the round trip but look negative in the JSON.
             m->add_unsignedlongvalue(std::numeric_limits<std::uint64_t>::max());
             // This is 2 to the power 53 plus 1, the first positive integer a double cannot hold.
             // It would come out as 9007199254740992 if integers passed through a double on the
             // way.
             m->add_unsignedlongvalue(9007199254740993u);
             m->add_longvalue(std::numeric_limits<std::int64_t>::min());
             m->add_unsignedintvalue(4294967295u);
             m->add_intvalue(-2147483648);
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         R"({"IntValue": [-2147483648], "LongValue": [-9223372036854775808], "UnsignedIntValue": [4294967295], )"
         R"("UnsignedLongValue": [-1, 9007199254740993]})"},
        {"bytes as base64",
         [] {
             auto m = std::make_unique<v1::encryption::EVP_Encryption>();
             // The three lengths cover each padding case: three bytes fill a group of four
             // characters, one byte needs two padding signs and two bytes need one.
             m->set_data("abc");
             m->set_iv("A");
             m->set_ek("AB");
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         R"({"data": "YWJj", "iv": "QQ==", "ek": "QUI="})"},
        {"empty and binary bytes",
         [] {
             auto m = std::make_unique<v1::encryption::EVP_Encryption>();
             // An empty but set bytes field still gets its key, with an empty string as the value.
             m->set_data("");
             // The length is passed explicitly because the data starts with a zero byte, where a
             // plain C string would end. The bytes 00 FF FE encode to AP/+, which uses both
             // special characters of the standard base64 alphabet.
             m->set_iv(std::string("\0\xff\xfe\x01", 4));
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         R"({"data": "", "iv": "AP/+AQ=="})"},
        {"escapes, slash and UTF-8 as they are",
         [] {
             auto m = std::make_unique<v1::BaseType>();
             // Quote, backslash, newline, tab and the control byte 01 are escaped, while the slash
             // and the two UTF-8 bytes of é pass through unchanged. The slash also ends the
             // hexadecimal escape before it in the source.
             m->set_sourceid("q\"b\\n\n\t\x01/\xc3\xa9");
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         R"({"SourceId": "q\"b\\n\n\t\u0001/é"})"},
        {"an alias written as the shared number",
         [] {
             auto m = std::make_unique<v1::data::MediaCodecProperties>();
             // CODEC_ID_DVD_SUBTITLE and CODEC_ID_FIRST_SUBTITLE share the number 94208, as the
             // reading test shows. Writing the number avoids having to choose between the names.
             m->set_codecid(v1::data::MediaCodecProperties::CODEC_ID_DVD_SUBTITLE);
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         R"({"CodecId": 94208})"},
        {"a zero timestamp as an empty object, a set default enum written",
         [] {
             auto m = std::make_unique<tavin::pb::projection::Setup>();
             // Calling the mutable accessor is enough to mark date as present, although neither
             // seconds nor nanos is set. Hence the empty object and not a missing key.
             m->mutable_metadata()->mutable_date();
             m->add_intrinsics()->set_projection(tavin::pb::projection::optic::NONE);
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         R"({"metadata": {"date": {}}, "intrinsics": [{"projection": 0}]})"},
        {"nothing set",
         [] {
             auto m = std::make_unique<v1::sensors::Sensor>();
             // A repeated field has no presence of its own, so one that was touched but holds no
             // elements leaves no key behind, and the message becomes {}.
             m->mutable_doublevalue()->Clear();
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        EXPECT_EQ(write(*c.build(), ok), c.expected);
        EXPECT_TRUE(ok);
    }
}

// NaN, infinity, invalid UTF-8 and a zero byte in a text make the whole conversion fail. The
// caller gets false, one printed line that names the field, and its output string unchanged.
TEST(Json, WritingAValueWithoutAJsonFormFailsTheField) {
    struct {
        const char* name;
        std::unique_ptr<gp::Message> (*build)();
        const char* expected;
    } cases[] = {
        {"NaN",
         [] {
             auto m = std::make_unique<v1::systeminfo::BaseSystemInfo>();
             m->set_cpuusage(std::nanf(""));
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         "exception:CpuUsage: Fail to convert to json\n|untouched"},
        {"infinity in a nested extension",
         [] {
             auto m = std::make_unique<v1::coordinates::Coordinate>();
             // The printed line names only the innermost field, Z, without the extension that
             // contains it, and the enclosing levels add no lines of their own.
             m->MutableExtension(v1::coordinates::Geographic::coordinate)->set_z(INFINITY);
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         "exception:Z: Fail to convert to json\n|untouched"},
        {"invalid UTF-8",
         [] {
             auto m = std::make_unique<v1::BaseType>();
             // The byte FF cannot occur anywhere in valid UTF-8.
             m->set_sourceid("\xff");
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         "exception:SourceId: Fail to convert to json\n|untouched"},
        {"a zero byte in a text",
         [] {
             auto m = std::make_unique<v1::BaseType>();
             // The length of 7 keeps the zero byte and the text after it; without it the string
             // would stop at "cam" and convert without error.
             m->set_sourceid(std::string("cam\0one", 7));
             return std::unique_ptr<gp::Message>(std::move(m));
         },
         "exception:SourceId: Fail to convert to json\n|untouched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = true;
        EXPECT_EQ(write(*c.build(), ok), c.expected);
        EXPECT_FALSE(ok);
        testing::internal::CaptureStdout();
        // This overload has no flag to return, so an empty string is its sign of failure. A
        // message with nothing set gives {} instead, which keeps the two apart. The capture around
        // the call keeps printed errors out of the test log.
        EXPECT_EQ(to_json_string(*c.build()), "");
        testing::internal::GetCapturedStdout();
    }
}

TEST(Json, ReadsNumbersNamesAliasesAndBase64) {
    // Expected text is in the writer's form, so enum names and aliases come back as numbers, keys
    // in field order, and the last of two equal keys wins. For floats, 3.4028235677973362e38 lies
    // just below the halfway point above the largest float and rounds down to it, while 1e-50 is
    // too small and becomes 0.0. The integer 9223372036854775807 is accepted for a float and
    // rounds to 2 to the power 63.
    struct {
        const char* type;
        const char* json;
        const char* expected;  // the message, written back
    } cases[] = {
        {"tavin.pb.container.v1.data.Codec", R"({"MajorType": 3})", R"({"MajorType": 3})"},
        {"tavin.pb.container.v1.data.Codec", R"({"MajorType": "MEDIA"})", R"({"MajorType": 3})"},
        {"tavin.pb.container.v1.data.MediaCodecProperties", R"({"CodecId": "CODEC_ID_DVD_SUBTITLE"})",
         R"({"CodecId": 94208})"},
        {"tavin.pb.container.v1.data.MediaCodecProperties", R"({"CodecId": "CODEC_ID_FIRST_SUBTITLE"})",
         R"({"CodecId": 94208})"},
        {"tavin.pb.projection.spatial.rotation.Euler", R"({"order": "ZYX"})", R"({"order": 5})"},
        {"tavin.pb.container.v1.sensors.Sensor", R"({"UnsignedLongValue": [-1], "DoubleValue": [1, 2.5]})",
         R"({"DoubleValue": [1.0, 2.5], "UnsignedLongValue": [-1]})"},
        {"tavin.pb.container.v1.sensors.Sensor", R"({"IntValue": [-2147483648, 2147483647]})",
         R"({"IntValue": [-2147483648, 2147483647]})"},
        {"tavin.pb.container.v1.sensors.Sensor", R"({"FloatValue": [0.1]})", R"({"FloatValue": [0.10000000149011612]})"},
        // The largest float, as written and in shorter or longer spellings
        // that round to it; tiny numbers go to zero.
        {"tavin.pb.container.v1.sensors.Sensor",
         R"({"FloatValue": [3.4028234663852886e38, 3.4028235e38, -3.4028235677973362e38, 1e-50, 9223372036854775807]})",
         R"({"FloatValue": [3.4028234663852886e38, 3.4028234663852886e38, -3.4028234663852886e38, 0.0, )"
         R"(9.2233720368547758e18]})"},
        {"tavin.pb.container.v1.BaseType", R"({"SourceId": "a", "SourceId": "b"})", R"({"SourceId": "b"})"},
        {"tavin.pb.container.v1.BaseType", R"({"Data": [{}], "SourceId": "x"})", R"({"SourceId": "x", "Data": [{}]})"},
        {"tavin.pb.container.v1.encryption.EVP_Encryption", R"({"data": "YWJj", "iv": "QQ==", "ek": "QUI="})",
         R"({"data": "YWJj", "iv": "QQ==", "ek": "QUI="})"},
        {"tavin.pb.container.v1.encryption.EVP_Encryption", R"({"data": "", "iv": "AP/+AQ=="})",
         R"({"data": "", "iv": "AP/+AQ=="})"},
        {"tavin.pb.container.v1.commands.Command",
         R"({"tavin.pb.container.v1.commands.PTZ.ptzCommand": {"Id": "head"}, "MyType": "PTZ"})",
         R"({"MyType": 100, "tavin.pb.container.v1.commands.PTZ.ptzCommand": {"Id": "head"}})"},
        {"tavin.pb.projection.metadata.Setup", R"({"date": {"seconds": 1, "nanos": 500000000}})",
         R"({"date": {"seconds": 1, "nanos": 500000000}})"},
        {"tavin.pb.projection.Setup", R"({"version": {"major_version": 2, "update_version": 0}})",
         R"({"version": {"major_version": 2, "update_version": 0}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.json);
        auto message = make(c.type);
        bool ok = false;
        // Reading has to succeed silently: any printed text fails the row even if from_json
        // returns true.
        EXPECT_EQ(read(c.json, *message, ok), "");
        EXPECT_TRUE(ok);
        EXPECT_EQ(to_json_string(*message), c.expected);
    }

    v1::sensors::Sensor sensor;
    // The table cannot tell a correct value from a matching pair of mistakes, since -1 goes in and
    // -1 comes out. Here the stored number itself is checked.
    ASSERT_TRUE(from_json(R"({"UnsignedLongValue": [-1]})", sensor));
    EXPECT_EQ(sensor.unsignedlongvalue(0), std::numeric_limits<std::uint64_t>::max());
    // A setup version without minor_version reads it as 0 but is not initialised.
    tavin::pb::projection::Setup setup;
    // Success means only that the JSON fitted the schema; required fields are not checked. A
    // caller that needs a complete message has to ask IsInitialized itself.
    ASSERT_TRUE(from_json(R"({"version": {"major_version": 1, "update_version": 0}})", setup));
    EXPECT_EQ(setup.version().minor_version(), 0u);
    EXPECT_FALSE(setup.IsInitialized());
}

TEST(Json, ReadsEscapesSpacingAndNumberFormsLikeTheJsonLibrary) {
    struct {
        const char* type;
        std::string json;
        const char* expected;  // the message, written back
    } cases[] = {
        {"tavin.pb.container.v1.BaseType", R"({"SourceId": "\u00e9\ud83d\ude00\/\"\\\b\f\n\r\t\u001f"})",
         R"({"SourceId": "é😀/\"\\\b\f\n\r\t\u001F"})"},
        {"tavin.pb.container.v1.BaseType", " \t\r\n{ \"SourceId\" : \"a\" ,\n\"Data\" :[ { } ] } \n",
         R"({"SourceId": "a", "Data": [{}]})"},
        // Underflow reads as zero, as the library's reading does.
        {"tavin.pb.container.v1.sensors.Sensor",
         R"({"DoubleValue": [-0, 1E+2, 0.5e-1, -0.0, 4.9e-324, 1e-400, 1.7976931348623157e308], )"
         R"("LongValue": [-9223372036854775808, 9223372036854775807, -0]})",
         R"({"DoubleValue": [0.0, 100.0, 0.050000000000000003, -0.0, 4.9406564584124654e-324, 0.0, )"
         R"(1.7976931348623157e308], "LongValue": [-9223372036854775808, 9223372036854775807, 0]})"},
        {"tavin.pb.container.v1.encryption.EVP_Encryption", R"({"data": "AP\/+AQ=="})", R"({"data": "AP/+AQ=="})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto message = make(c.type);
        bool ok = false;
        EXPECT_EQ(read(c.json, *message, ok), "");
        EXPECT_TRUE(ok);
        EXPECT_EQ(to_json_string(*message), c.expected);
    }
}

// Lengths around the word-at-a-time paths of base64 and of text scanning.
TEST(Json, LargeBytesRoundTrip) {
    std::string bytes;
    // The factor 131 is odd, so the low byte runs through all 256 values before it repeats, and i
    // >> 9 shifts the pattern by one every 512 bytes. A block that is lost or copied to the wrong
    // place therefore shows up in the comparison.
    for (std::size_t i = 0; i < (100 << 10) + 7; ++i) bytes += static_cast<char>(i * 131 + (i >> 9));
    // The sizes leave remainders 0, 2, 2, 1 and 2 when divided by three, so no padding, one sign
    // and two signs all occur. The largest is 102407 bytes.
    for (std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{17}, std::size_t{4099}, bytes.size()}) {
        SCOPED_TRACE(size);
        v1::BaseType message;
        // Puts the two-byte é after 0, 5, 17, 99 and 7 plain characters, so the first non-ASCII
        // byte falls at different offsets within a word.
        message.set_sourceid(std::string(size % 100, 'x') + "\xc3\xa9");
        message.add_data()->set_buffer(bytes.substr(0, size));
        // The old content must be replaced. If the JSON were appended to it, the text would no
        // longer parse and from_json would fail below.
        std::string json = "previous text";
        ASSERT_TRUE(tavin::pb::to_json(message, json));
        v1::BaseType copy;
        ASSERT_TRUE(from_json(json, copy));
        EXPECT_TRUE(gp::util::MessageDifferencer::Equals(message, copy));
    }
}

// Reading does not clear the message first. A single field such as SourceId is overwritten, but
// array elements are added after the existing ones, so one old and one new Data entry make two.
// Reusing a message for a fresh read needs a Clear before it.
TEST(Json, ReadingMergesIntoTheMessage) {
    v1::BaseType message;
    message.set_sourceid("old");
    message.add_data()->set_dataid("first");
    ASSERT_TRUE(from_json(R"({"SourceId": "new", "Data": [{"DataId": "second"}]})", message));
    EXPECT_EQ(message.sourceid(), "new");
    ASSERT_EQ(message.data_size(), 2);
    EXPECT_EQ(message.data(1).dataid(), "second");
}

TEST(Json, RefusesBadInputWithItsErrorText) {
    // The brackets are balanced, so the nesting of 2100 arrays is the only thing wrong with the
    // syntax. It is refused while the text is loaded, before Cores is matched against the schema.
    const std::string deep = R"({"Cores": )" + std::string(2100, '[') + std::string(2100, ']') + "}";
    // Expected errors follow the stage that fails: loading the text, matching a key, checking the
    // type, then the range. 4294967299 is 2 to the power 32 plus 3, so cutting it to 32 bits would
    // wrongly give the valid enum number 3. Base64 is checked for length first: "YW Jj" has five
    // characters and fails there, while "QQ==YWJj" has eight and fails at its first group, the
    // only part printed.
    struct {
        const char* type;
        std::string json;
        std::string expected;  // the printed line, or its start when it ends in "..."
    } cases[] = {
        {"tavin.pb.container.v1.data.Codec", R"({"MajorType": "media"})", "MajorType: Enum value not found"},
        {"tavin.pb.container.v1.data.Codec", R"({"MajorType": 99})", "MajorType: Enum value not found"},
        {"tavin.pb.container.v1.data.Codec", R"({"MajorType": 3.0})", "MajorType: Not an integer or string"},
        {"tavin.pb.container.v1.data.Codec", R"({"MajorType": null})", "MajorType: Not an integer or string"},
        // Out of range numbers are refused, not wrapped to their low 32 bits.
        {"tavin.pb.container.v1.data.Codec", R"({"MajorType": 4294967299})",
         "MajorType: Failed to unpack: Integer 4294967299 out of range for enum"},
        {"tavin.pb.container.v1.sensors.Sensor", R"({"IntValue": [4294967296]})",
         "IntValue: Failed to unpack: Integer 4294967296 out of range for int32"},
        {"tavin.pb.container.v1.sensors.Sensor", R"({"IntValue": [-2147483649]})",
         "IntValue: Failed to unpack: Integer -2147483649 out of range for int32"},
        {"tavin.pb.container.v1.sensors.Sensor", R"({"UnsignedIntValue": [-1]})",
         "UnsignedIntValue: Failed to unpack: Integer -1 out of range for uint32"},
        {"tavin.pb.projection.Setup", R"({"version": {"major_version": 4294967296}})",
         "major_version: Failed to unpack: Integer 4294967296 out of range for fixed32"},
        // A finite number beyond the float range would read as infinity.
        {"tavin.pb.container.v1.sensors.Sensor", R"({"FloatValue": [0.1, 1e205, 2.5]})",
         "FloatValue: Failed to unpack: Real 1e+205 out of range for float"},
        {"tavin.pb.container.v1.sensors.Sensor", R"({"FloatValue": [-3.4028235677973366e38]})",
         "FloatValue: Failed to unpack: Real -3.4028235677973366e+38 out of range for float"},
        {"tavin.pb.container.v1.sensors.Sensor", R"({"FloatValue": [1.7976931348623157e308]})",
         "FloatValue: Failed to unpack: Real 1.7976931348623157e+308 out of range for float"},
        {"tavin.pb.container.v1.sensors.Sensor", R"({"LongValue": [1.0]})",
         "LongValue: Failed to unpack: Expected integer, got real"},
        {"tavin.pb.container.v1.sensors.Sensor", R"({"LongValue": [1e3]})",
         "LongValue: Failed to unpack: Expected integer, got real"},
        {"tavin.pb.container.v1.sensors.Sensor", R"({"DoubleValue": ["1"]})",
         "DoubleValue: Failed to unpack: Expected real or integer, got string"},
        {"tavin.pb.container.v1.coordinates.Coordinate", R"({"SystemCoordinate": 1})",
         "SystemCoordinate: Failed to unpack: Expected true or false, got integer"},
        {"tavin.pb.container.v1.sensors.Sensor", R"({"UnsignedLongValue": [18446744073709551615]})",
         "Load failed: ..."},
        {"tavin.pb.container.v1.BaseType", R"({"SourceId": null})", "SourceId: Not a string"},
        {"tavin.pb.container.v1.BaseType", R"({"Data": {}})", "Data: Not array"},
        {"tavin.pb.container.v1.BaseType", R"({"Data": null})", "Data: Not array"},
        // A message needs an object; null or a number is not an empty message.
        {"tavin.pb.container.v1.BaseType", R"({"Data": [5]})", "Data: Not an object"},
        {"tavin.pb.container.v1.data.Metadata", R"({"Codec": null})", "Codec: Not an object"},
        {"tavin.pb.container.v1.BaseType", R"({"Nope": 1})", "Unknown field: Nope"},
        {"tavin.pb.container.v1.BaseType", R"({"sourceid": "x"})", "Unknown field: sourceid"},
        {"tavin.pb.container.v1.commands.Command", R"({"ptzCommand": {}})", "Unknown field: ptzCommand"},
        {"tavin.pb.container.v1.commands.Command", R"({"tavin.pb.container.v1.commands.Command.ptzCommand": {}})",
         "Unknown field: tavin.pb.container.v1.commands.Command.ptzCommand"},
        {"tavin.pb.container.v1.coordinates.Coordinate", R"({"tavin.pb.container.v1.commands.PTZ.ptzCommand": {}})",
         "Unknown field: tavin.pb.container.v1.commands.PTZ.ptzCommand"},
        {"tavin.pb.container.v1.encryption.EVP_Encryption", R"({"data": 5})", "data: Not a string"},
        {"tavin.pb.container.v1.encryption.EVP_Encryption", R"({"data": "QQ"})", "Invalid base64 data size"},
        {"tavin.pb.container.v1.encryption.EVP_Encryption", R"({"data": "QQ*="})", "Invalid hex data: QQ*="},
        {"tavin.pb.container.v1.encryption.EVP_Encryption", R"({"data": "YW Jj"})", "Invalid base64 data size"},
        // Padding only at the end of the last group.
        {"tavin.pb.container.v1.encryption.EVP_Encryption", R"({"data": "QQ==YWJj"})", "Invalid hex data: QQ=="},
        {"tavin.pb.container.v1.encryption.EVP_Encryption", R"({"data": "QQ=A"})", "Invalid hex data: QQ=A"},
        {"tavin.pb.container.v1.encryption.EVP_Encryption", R"({"data": "Q==="})", "Invalid hex data: Q==="},
        {"tavin.pb.container.v1.encryption.EVP_Encryption", R"({"data": "===="})", "Invalid hex data: ===="},
        {"tavin.pb.container.v1.BaseType", "[1]", "Malformed JSON: not an object"},
        {"tavin.pb.container.v1.BaseType", "5", "Load failed: ..."},
        {"tavin.pb.container.v1.BaseType", R"({"SourceId": )", "Load failed: ..."},
        {"tavin.pb.container.v1.BaseType", "", "Load failed: ..."},
        {"tavin.pb.container.v1.BaseType", R"({"SourceId": "a\u0000b"})", "Load failed: ..."},
        {"tavin.pb.container.v1.BaseType", std::string("{\"SourceId\": \"a\0b\"}", 19), "Load failed: ..."},
        {"tavin.pb.container.v1.systeminfo.CpuInfo", deep, "Load failed: ..."},
    };
    for (const auto& c : cases) {
        // Cuts the JSON to 80 characters so the deeply nested row does not flood the failure
        // message.
        SCOPED_TRACE(std::string(c.type) + " " + c.json.substr(0, 80));
        auto message = make(c.type);
        bool ok = true;
        std::string printed = read(c.json, *message, ok);
        EXPECT_FALSE(ok);
        // Rows ending in three dots pin only the start of the line, leaving the detail after "Load
        // failed: " open. Other rows must match the whole line, newline included.
        if (c.expected.size() > 3 && c.expected.compare(c.expected.size() - 3, 3, "...") == 0) {
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means the printed text begins with the expected prefix.
            EXPECT_EQ(printed.rfind(c.expected.substr(0, c.expected.size() - 3), 0), 0u) << printed;
            EXPECT_EQ(printed.back(), '\n');
        } else {
            EXPECT_EQ(printed, c.expected + "\n");
        }
    }
}

// Members are applied in the order of the text and nothing is rolled back. SourceId comes before
// the bad Data and stays set, while Gps comes after it and is never reached. After a false result
// the message may thus be partly filled and should not be used as if it were unchanged.
TEST(Json, AFailureKeepsTheMembersBeforeIt) {
    v1::BaseType message;
    bool ok = true;
    EXPECT_EQ(read(R"({"SourceId": "a", "Data": 5, "Gps": [{}]})", message, ok), "Data: Not array\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(message.sourceid(), "a");
    EXPECT_EQ(message.gps_size(), 0);
}

TEST(Json, ASetupWithAnUnknownKeyAnywhereIsRefusedWhole) {
    const std::string good =
        R"({"uid": "AAECAwQFBgcICQoLDA0ODw==", "cameras": [{"uid": "EBESExQVFhcYGRobHB0eHw==", "source": "?name=a"}], )"
        R"("scenes": [{"views": ["AAECAwQFBgcICQoLDA0ODw=="], "aspect_ratio": 1.0}]})";
    tavin::pb::projection::Setup setup;
    ASSERT_TRUE(from_json(good, setup));
    // The 24 base64 characters end in two padding signs and so decode to 16 bytes. The camera's
    // uid starts with byte 10 hexadecimal, which shows that the nested value was decoded as well.
    EXPECT_EQ(setup.uid().size(), 16u);
    EXPECT_EQ(setup.cameras(0).uid()[0], '\x10');

    std::string bad = good;
    // The length 8 covers the word and its two quotes, so the key is replaced and the rest of the
    // text stays valid JSON. The unknown key sits inside an array element, and its error still
    // ends the whole read.
    bad.replace(bad.find(R"("source")"), 8, R"("sauce")");
    tavin::pb::projection::Setup refused;
    bool ok = true;
    EXPECT_EQ(read(bad, refused, ok), "Unknown field: sauce\n");
    EXPECT_FALSE(ok);
}

// Fills every field and every known extension of a message with a value
// that is not the default, three levels deep.
void fill(gp::Message& message, int depth) {
    const auto* d = message.GetDescriptor();
    const auto* r = message.GetReflection();
    std::vector<const gp::FieldDescriptor*> fields;
    for (int i = 0; i < d->field_count(); ++i) fields.push_back(d->field(i));
    // Appends to the list without clearing it, so the message's own fields and the extensions
    // registered for it go through the same switch.
    d->file()->pool()->FindAllExtensions(d, &fields);
    for (const auto* f : fields) {
        // Two elements per repeated field make the order and the separators of an array part of
        // the check.
        int count = f->is_repeated() ? 2 : 1;
        for (int n = 0; n < count; ++n) {
            bool rep = f->is_repeated();
            switch (f->cpp_type()) {
            case gp::FieldDescriptor::CPPTYPE_INT32: rep ? r->AddInt32(&message, f, -7 - n) : r->SetInt32(&message, f, -7); break;
            // Powers of two this large fit a double exactly, so this value tests size and sign;
            // the loss of low digits is covered by the table of written forms.
            case gp::FieldDescriptor::CPPTYPE_INT64: rep ? r->AddInt64(&message, f, -(1LL << 60)) : r->SetInt64(&message, f, 1LL << 60); break;
            case gp::FieldDescriptor::CPPTYPE_UINT32: rep ? r->AddUInt32(&message, f, 4294967295u) : r->SetUInt32(&message, f, 7); break;
            // Both values have the top bit set, so they must pass through the negative form: ~0 as
            // -1 and 1 << 63 as the smallest int64.
            case gp::FieldDescriptor::CPPTYPE_UINT64: rep ? r->AddUInt64(&message, f, ~0ULL) : r->SetUInt64(&message, f, 1ULL << 63); break;
            case gp::FieldDescriptor::CPPTYPE_DOUBLE: rep ? r->AddDouble(&message, f, 0.1) : r->SetDouble(&message, f, -1e300); break;
            case gp::FieldDescriptor::CPPTYPE_FLOAT: rep ? r->AddFloat(&message, f, 0.1f) : r->SetFloat(&message, f, 3.5f); break;
            case gp::FieldDescriptor::CPPTYPE_BOOL: rep ? r->AddBool(&message, f, n == 0) : r->SetBool(&message, f, true); break;
            case gp::FieldDescriptor::CPPTYPE_ENUM: {
                // Takes the last declared value and, for the second element of a repeated field,
                // the one before it. A repeated field therefore needs an enumeration with at least
                // two values, or the index becomes negative.
                const auto* e = f->enum_type()->value(f->enum_type()->value_count() - 1 - n);
                rep ? r->AddEnum(&message, f, e) : r->SetEnum(&message, f, e);
                break;
            }
            case gp::FieldDescriptor::CPPTYPE_STRING: {
                // Bytes fields get a zero byte and FF, which a text field would refuse. Text
                // fields get a two-byte character and a quote to escape, plus the field name, so
                // that swapped fields in one message show up as a difference.
                std::string v = f->type() == gp::FieldDescriptor::TYPE_BYTES ? std::string("\0\xff\x10 ab", 6)
                                                                              : std::string("t\xc3\xa9xt \"") + f->name();
                rep ? r->AddString(&message, f, v) : r->SetString(&message, f, v);
                break;
            }
            case gp::FieldDescriptor::CPPTYPE_MESSAGE:
                // The depth limit ends the recursion for types that contain themselves. At depth 0
                // message fields are left as they are: single ones stay unset and repeated ones
                // empty.
                if (depth > 0) fill(rep ? *r->AddMessage(&message, f) : *r->MutableMessage(&message, f), depth - 1);
                break;
            }
        }
    }
}

TEST(Json, EveryMessageKindRoundTrips) {
    auto pool = gp::DescriptorPool::generated_pool();
    int kinds = 0;
    // A lambda cannot refer to itself by name while it is being defined, so it is passed to itself
    // as self. The return type is spelled out because the recursive call needs it and because
    // ASSERT macros work only in functions returning void. A failed ASSERT leaves just this call,
    // so the remaining types are still checked.
    auto check = [&](auto&& self, const gp::Descriptor* d) -> void {
        for (int i = 0; i < d->nested_type_count(); ++i) self(self, d->nested_type(i));
        SCOPED_TRACE(d->full_name());
        auto original = make(d->full_name());
        ASSERT_TRUE(original);
        fill(*original, 3);
        std::string json = to_json_string(*original);
        ASSERT_FALSE(json.empty());
        auto copy = make(d->full_name());
        ASSERT_TRUE(from_json(json, *copy)) << json;
        EXPECT_TRUE(gp::util::MessageDifferencer::Equals(*original, *copy)) << json;
        // Writing the copy must give the same text again, which also compares what the writer sees
        // and not only the field values.
        EXPECT_EQ(to_json_string(*copy), json);
        ++kinds;
    };
    // Starts from the registered schema files and not from a list kept here, so a message type
    // added to one of them is covered without a change to this test.
    for (const auto& file : tavin::pb::schema_files()) {
        const auto* f = pool->FindFileByName(file.name);
        ASSERT_TRUE(f);
        for (int i = 0; i < f->message_type_count(); ++i) check(check, f->message_type(i));
    }
    // A lower bound guards against a loop that passes because it found few or no types. Types
    // whose check stopped early are not counted.
    EXPECT_GT(kinds, 200);
}

TEST(Json, ConvertsDistinctMessagesOnManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    // Each thread writes only its own element, and distinct elements of a vector of int can be
    // changed at the same time without a lock. This would not hold for a vector of bool, which
    // packs its elements together.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because t changes while the threads run. The
        // vector is captured by reference and outlives them, since they are joined before the test
        // ends.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                v1::BaseType message;
                message.set_sourceid("thread " + std::to_string(t));
                auto* c = message.add_coordinates();
                c->set_mytype(v1::coordinates::Coordinate::Geographic);
                c->MutableExtension(v1::coordinates::Geographic::coordinate)->set_x(i);
                // Lengths from 0 to 199 take the encoder through all three padding cases on each
                // thread, with a different message in every pass.
                message.add_data()->set_buffer(std::string(static_cast<std::size_t>(i), 'x'));
                v1::BaseType copy;
                if (!from_json(to_json_string(message), copy) ||
                    !gp::util::MessageDifferencer::Equals(message, copy))
                    ++failures[t];
            }
        });
    }
    // All threads must be joined before failures is read and before the vector of threads is
    // destroyed, since destroying a running std::thread ends the program.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(Json, SupportsBothDirections) {
    // The argument behaves as a set of bits. Asking for nothing is accepted, and so is 3; 4 is
    // refused, and 5, which is 4 plus 1, is refused too, so an unsupported bit is not ignored when
    // others are present.
    EXPECT_TRUE(tavin::pb::json_conversion_supported(0));
    EXPECT_TRUE(tavin::pb::json_conversion_supported(tavin::pb::PB_TO_JSON));
    EXPECT_TRUE(tavin::pb::json_conversion_supported(tavin::pb::JSON_TO_PB));
    EXPECT_TRUE(tavin::pb::json_conversion_supported(3));
    EXPECT_FALSE(tavin::pb::json_conversion_supported(4));
    EXPECT_FALSE(tavin::pb::json_conversion_supported(5));
}

} // namespace
