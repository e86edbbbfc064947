// Behaviour of the data-container and projection schemas that the rest of
// the system relies on: defaults, unknown values and extensions kept,
// required fields, codec numbering, wire sizes.

#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/IndexEntry.pb.h"
#include "tavin/pb/container/v1/commands/PTZ.pb.h"
#include "tavin/pb/container/v1/coordinates/Geographic.pb.h"
#include "tavin/pb/container/v1/coordinates/Time.pb.h"
#include "tavin/pb/container/v1/data/AudioCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/RozaridCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/VideoCodecProperties.pb.h"
#include "tavin/pb/container/v1/encryption/Encryption.pb.h"
#include "tavin/pb/container/v1/events/Event.pb.h"
#include "tavin/pb/projection/Setup.pb.h"

namespace {

namespace gp = google::protobuf;
namespace v1 = tavin::pb::container::v1;

// Creates an empty message from its full schema name, which lets the tests walk through tables of
// types without naming the C++ classes. Only types whose generated code is linked in can be found,
// and an unknown name gives nullptr. The prototype stays with the factory, while the result of
// New() belongs to the caller.
std::unique_ptr<gp::Message> make(const std::string& type) {
    auto descriptor = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(type);
    if (!descriptor) return nullptr;
    return std::unique_ptr<gp::Message>(gp::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
}

// Builds wire data from numbers. Zero bytes are kept, where a plain string literal would end at
// the first one, and values above 0x7f such as 0xf0 need no cast at the call.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// An unset proto2 enumeration reads as its first declared value, not as 0. So the order of
// declaration is part of the schema's behaviour: moving another value to the front would change
// what readers see for messages that leave the field out.
TEST(ContainerSchema, EnumerationsDefaultToTheirFirstDeclaredValueAndReportNotSet) {
    // Expected holds the enum number, not its position: CodecProperties.MyType starts at 100 and
    // AudioCodecProperties.SampleFormat at -1.
    struct {
        const char* type;
        const char* field;
        int expected;
    } cases[] = {
        {"tavin.pb.container.v1.coordinates.Coordinate", "MyType", 1},
        {"tavin.pb.container.v1.attributes.Attribute", "type", 100},
        {"tavin.pb.container.v1.coordinates.Time", "Source", 0},
        {"tavin.pb.container.v1.commands.Command", "MyType", 1},
        {"tavin.pb.container.v1.commands.Orientation", "MyOrientation", 1},
        {"tavin.pb.container.v1.commands.Orientation", "Offset", 1},
        {"tavin.pb.container.v1.commands.Lens", "Action", 1},
        {"tavin.pb.container.v1.events.Event", "Type", 0},
        {"tavin.pb.container.v1.encryption.Encryption", "Type", 0},
        {"tavin.pb.container.v1.units.Unit", "UnitValue", 0},
        {"tavin.pb.container.v1.sensors.Sensor", "Structure", 0},
        {"tavin.pb.container.v1.data.Codec", "MajorType", 1},
        {"tavin.pb.container.v1.data.Codec", "MediaCodec", 1},
        {"tavin.pb.container.v1.data.CodecProperties", "MyType", 100},
        {"tavin.pb.container.v1.data.MediaCodecProperties", "CodecId", 0},
        {"tavin.pb.container.v1.data.VideoCodecProperties", "PixelFormat", 0},
        {"tavin.pb.container.v1.data.AudioCodecProperties", "SampleFormat", -1},
        // The one declared default of the schemas.
        {"tavin.pb.container.v1.data.RozaridCodecProperties", "StippledFormat", 3},
        {"tavin.pb.projection.photometric.Mask", "mask_type", 1},
        {"tavin.pb.projection.photometric.VignettingCorrection", "vignettingcorrection_type", 1},
        {"tavin.pb.projection.spatial.Orientation", "rotation_type", 1},
        {"tavin.pb.projection.spatial.rotation.Euler", "order", 0},
        {"tavin.pb.projection.Imagery", "imagery_type", 1},
        {"tavin.pb.projection.Camera", "source_type", 0},
        {"tavin.pb.projection.Intrinsic", "projection", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        auto message = make(c.type);
        ASSERT_TRUE(message);
        // The lookup takes the field name exactly as the schema spells it, capitals included,
        // unlike the lower-case C++ accessors.
        auto field = message->GetDescriptor()->FindFieldByName(c.field);
        ASSERT_TRUE(field);
        EXPECT_EQ(message->GetReflection()->GetEnumValue(*message, field), c.expected);
        // Reading a default does not make the field present, so a reader can still tell "not set"
        // from "set to the first value".
        EXPECT_FALSE(message->GetReflection()->HasField(*message, field));
        // Clear has to restore the declared default, such as 3 for StippledFormat, and not just
        // zero the storage.
        message->Clear();
        EXPECT_EQ(message->GetReflection()->GetEnumValue(*message, field), c.expected);
    }
}

// A proto2 enum field does not accept a number its schema lacks. The parser puts the value among
// the unknown fields and leaves the field unset, and serialising writes it out again. That way a
// program with an older schema can pass on newer messages without loss.
TEST(ContainerSchema, UndeclaredEnumNumbersAndUnknownFieldsSurviveAParseAndSerialiseUnchanged) {
    // A tag is the field number times 8 plus the wire type. For PixelFormat, e8 12 is 104 + 18 *
    // 128 = 2408 = 301 * 8, and 90 03 is 16 + 3 * 128 = 400. For the first extension case, c2 07
    // is 66 + 7 * 128 = 962 = 120 * 8 + 2, a length-delimited field 120, here with the one byte
    // 0x41. Unknown fields are written after the known ones, so a case that mixes them must list
    // the known field first or the bytes would not compare equal.
    struct {
        const char* type;
        std::string wire;
        const char* unset_field;  // the enumeration left unset, if any
    } cases[] = {
        {"tavin.pb.container.v1.coordinates.Coordinate", bytes({0x08, 0x07}), "MyType"},
        {"tavin.pb.container.v1.units.Unit", bytes({0x08, 0x06}), "UnitValue"},
        {"tavin.pb.container.v1.commands.Lens", bytes({0x08, 0x0f}), "Action"},
        // PixelFormat (301) = 400
        {"tavin.pb.container.v1.data.VideoCodecProperties", bytes({0xe8, 0x12, 0x90, 0x03}), "PixelFormat"},
        {"tavin.pb.projection.spatial.Orientation", bytes({0x50, 0x04}), "rotation_type"},
        {"tavin.pb.projection.spatial.rotation.Euler", bytes({0x08, 0x06}), "order"},
        {"tavin.pb.projection.photometric.Mask", bytes({0x10, 0x05}), "mask_type"},
        // Extension numbers no schema declares: 120 in range, 151 outside.
        {"tavin.pb.container.v1.coordinates.Coordinate", bytes({0x08, 0x64, 0xc2, 0x07, 0x01, 0x41}), nullptr},
        {"tavin.pb.container.v1.coordinates.Coordinate", bytes({0x08, 0x64, 0xba, 0x09, 0x00}), nullptr},
        {"tavin.pb.container.v1.commands.Command", bytes({0x10, 0x65, 0xaa, 0x06, 0x00}), nullptr},
        {"tavin.pb.container.v1.systeminfo.GpuInfo", bytes({0xc0, 0x07, 0x2a}), nullptr},
        {"tavin.pb.container.v1.gps.Gps", bytes({0x08, 0x01}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto message = make(c.type);
        // The partial calls are used because these fragments need not carry every required field,
        // and an undeclared number leaves its own field unset as well.
        ASSERT_TRUE(message->ParsePartialFromString(c.wire));
        EXPECT_FALSE(message->GetReflection()->GetUnknownFields(*message).empty());
        // Cases without an unset_field are about unknown field numbers, so they have no
        // enumeration to look at.
        if (c.unset_field) {
            EXPECT_FALSE(
                message->GetReflection()->HasField(*message, message->GetDescriptor()->FindFieldByName(c.unset_field)));
        }
        EXPECT_EQ(message->SerializePartialAsString(), c.wire);
    }
}

TEST(ContainerSchema, RequiredFieldsPropagateToTheEnvelope) {
    // The baseline is asserted to be complete before any case runs, so each failure below comes
    // from what its spoil function did.
    v1::BaseType complete;
    complete.set_sourceid("cam1");
    complete.add_gps();  // GPS messages have no required fields
    complete.add_data()->mutable_metadata()->mutable_codec()->set_majortype(v1::data::Codec::TEXT);
    ASSERT_TRUE(complete.IsInitialized());

    // Each spoil function either clears a required field or adds a submessage that lacks one. The
    // lambdas capture nothing, which is what lets them convert to plain function pointers.
    struct {
        const char* name;
        void (*spoil)(v1::BaseType&);
    } cases[] = {
        {"no SourceId", [](v1::BaseType& m) { m.clear_sourceid(); }},
        {"metadata without codec", [](v1::BaseType& m) { m.mutable_data(0)->mutable_metadata()->clear_codec(); }},
        {"rozarid properties without Rows",
         [](v1::BaseType& m) {
             // MutableExtension makes the extension present, and from then on its required fields
             // count. The gap sits under data, metadata, codec and properties, so the check has to
             // descend through all of them and into the extension.
             auto* rozarid = m.mutable_data(0)->mutable_metadata()->mutable_codec()->mutable_properties()->MutableExtension(
                 v1::data::RozaridCodecProperties::RozaridProperties);
             rozarid->set_stippled(true);
             rozarid->set_dataformat(1);
             rozarid->mutable_imageinfo();
             rozarid->set_resolution(1);
             rozarid->set_columns(1);
         }},
        {"time coordinate without Format",
         [](v1::BaseType& m) {
             auto* c = m.add_coordinates();
             c->set_mytype(v1::coordinates::Coordinate::Time);
             auto* t = c->MutableExtension(v1::coordinates::Time::coordinate);
             t->set_source(v1::coordinates::Time::Grabber);
             t->set_stamp(1);
         }},
        {"event without Type", [](v1::BaseType& m) { m.add_events(); }},
        {"unit without value", [](v1::BaseType& m) { m.add_sensors()->mutable_units(); }},
        {"disk space without Free",
         [](v1::BaseType& m) {
             auto* s = m.add_systeminfo()->add_diskspaceinfo();
             s->set_path("/");
             s->set_available(1);
             s->set_capacity(2);
         }},
        {"lens without Action",
         [](v1::BaseType& m) {
             // The empty lens lies in a repeated field within an extension of a command, and must
             // still make the whole envelope incomplete.
             auto* c = m.add_commands();
             c->set_mytype(v1::commands::Command::PTZ);
             c->MutableExtension(v1::commands::PTZ::ptzCommand)->add_lens();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so that one case's damage does not carry over to the next.
        v1::BaseType spoiled = complete;
        c.spoil(spoiled);
        EXPECT_FALSE(spoiled.IsInitialized());
        std::string wire = spoiled.SerializePartialAsString();
        v1::BaseType strict;
        // The strict parse reads the same bytes but answers false because a required field is
        // missing. The partial parse accepts them and, as the comparison shows, loses nothing.
        EXPECT_FALSE(strict.ParseFromString(wire));
        v1::BaseType partial;
        ASSERT_TRUE(partial.ParsePartialFromString(wire));
        EXPECT_EQ(partial.SerializePartialAsString(), wire);
        EXPECT_EQ(partial.data_size(), 1);
    }

    // Both offset and length are required: with the offset alone the entry is still incomplete.
    v1::IndexEntry entry;
    entry.set_offset(10);
    EXPECT_FALSE(entry.IsInitialized());
    entry.set_length(4);
    EXPECT_TRUE(entry.IsInitialized());
}

// An extension declared inside a message is named after that message, not after the one it
// extends. So ptzCommand is found under PTZ and not under Command, although Command is its
// containing type.
TEST(ContainerSchema, ExtensionsAreReachedOnlyByTheDeclaringMessagesFullName) {
    auto pool = gp::DescriptorPool::generated_pool();
    EXPECT_EQ(pool->FindExtensionByName("tavin.pb.container.v1.commands.Command.ptzCommand"), nullptr);
    auto ptz = pool->FindExtensionByName("tavin.pb.container.v1.commands.PTZ.ptzCommand");
    ASSERT_NE(ptz, nullptr);
    EXPECT_EQ(ptz->containing_type(), v1::commands::Command::descriptor());

    // The two coordinate extensions share the short name.
    auto geo = pool->FindExtensionByName("tavin.pb.container.v1.coordinates.Geographic.coordinate");
    auto time = pool->FindExtensionByName("tavin.pb.container.v1.coordinates.Time.coordinate");
    ASSERT_TRUE(geo && time);
    // The scopes keep the equal short names apart in code, but on the wire only these numbers do.
    // Changing one would make stored coordinates unreadable as that extension.
    EXPECT_EQ(geo->number(), 100);
    EXPECT_EQ(time->number(), 101);
}

TEST(ContainerSchema, CodecIdentifiersAreFourCharacterTagsAndAliasesShareTheirNumber) {
    // The counts are of names, aliases included, so a value added or dropped in either enumeration
    // shows up here.
    auto ids = v1::data::MediaCodecProperties::MediaCodecId_descriptor();
    EXPECT_EQ(ids->value_count(), 356);
    EXPECT_EQ(v1::data::VideoCodecProperties::PixelFormatType_descriptor()->value_count(), 156);

    // Packs the characters with the first one highest: "H265" becomes 0x48323635. A three-letter
    // name leaves the top byte zero, so "G2M" is 0x47324d.
    auto tag = [](const char* t) {
        int v = 0;
        for (const char* c = t; *c; ++c) v = (v << 8) | static_cast<unsigned char>(*c);
        return v;
    };
    EXPECT_EQ(v1::data::MediaCodecProperties::CODEC_ID_HEVC, tag("H265"));
    EXPECT_EQ(v1::data::MediaCodecProperties::CODEC_ID_Y41P, tag("Y41P"));
    EXPECT_EQ(v1::data::MediaCodecProperties::CODEC_ID_G2M, tag("G2M"));
    EXPECT_EQ(v1::data::MediaCodecProperties::CODEC_ID_MVC2, tag("MVC2"));
    // Not every identifier is a tag. These have plain numbers, which are pinned because encoded
    // messages carry the number and not the name.
    EXPECT_EQ(v1::data::MediaCodecProperties::CODEC_ID_TSCC, 58);
    EXPECT_EQ(v1::data::MediaCodecProperties::CODEC_ID_OPUS_DEPRECATED, 86077);
    EXPECT_EQ(v1::data::MediaCodecProperties::CODEC_ID_PF_MODULATED, 131073);
    EXPECT_EQ(v1::data::VideoCodecProperties::PIX_FMT_XYZ12BE, 111);
    EXPECT_EQ(v1::data::VideoCodecProperties::PIX_FMT_YUVJ411P, 320);
    EXPECT_EQ(v1::data::VideoCodecProperties::PIX_FMT_NB, 333);
    EXPECT_EQ(v1::data::VideoCodecProperties::PIX_FMT_NONE, -1);

    // When two names share a number, the lookup by number returns the one declared first. The
    // FIRST_ names must therefore stay ahead of their partners, or text output and name lookups
    // would change.
    for (auto [first, second, number] : {std::tuple{"CODEC_ID_FIRST_SUBTITLE", "CODEC_ID_DVD_SUBTITLE", 94208},
                                         std::tuple{"CODEC_ID_FIRST_UNKNOWN", "CODEC_ID_TTF", 98304}}) {
        EXPECT_EQ(ids->FindValueByName(first)->number(), number);
        EXPECT_EQ(ids->FindValueByName(second)->number(), number);
        EXPECT_EQ(ids->FindValueByNumber(number)->name(), first);
    }
}

// Only fields that have been set are written, so an untouched message takes no space. That these
// types count as initialised also shows that they have no required fields of their own.
TEST(ContainerSchema, EmptyMessagesSerialiseToZeroBytes) {
    for (const char* type : {"tavin.pb.container.v1.gps.Gps", "tavin.pb.container.v1.gps.Almanac",
                             "tavin.pb.container.v1.systeminfo.BaseSystemInfo", "tavin.pb.container.v1.sensors.Sensor",
                             "tavin.pb.container.v1.commands.PTZ", "tavin.pb.container.v1.encryption.Encryption",
                             "tavin.pb.projection.photometric.Mask", "tavin.pb.projection.Setup"}) {
        SCOPED_TRACE(type);
        auto message = make(type);
        EXPECT_TRUE(message->IsInitialized());
        EXPECT_EQ(message->ByteSizeLong(), 0u);
    }
    // A single set field costs just its tag and value: 0x10 is field 2 as a varint, followed by 7.
    v1::gps::Satellite satellite;
    satellite.set_prn(7);
    EXPECT_EQ(satellite.SerializeAsString(), bytes({0x10, 0x07}));
    EXPECT_FALSE(satellite.has_snr());
}

TEST(ContainerSchema, PackedAndUnpackedDoublesParseAlikeAndAreWrittenUnpacked) {
    // Both strings hold 1.0 and 2.0 in field 12, little-endian. Unpacked, each double has its own
    // tag 0x61 (12 * 8 + 1). Packed, one tag 0x62 and the length 0x10 precede all 16 bytes.
    std::string unpacked = bytes({0x61, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 0x61, 0, 0, 0, 0, 0, 0, 0, 0x40});
    std::string packed = bytes({0x62, 0x10, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0x40});
    v1::sensors::Sensor a, b;
    ASSERT_TRUE(a.ParseFromString(unpacked));
    ASSERT_TRUE(b.ParseFromString(packed));
    ASSERT_EQ(b.doublevalue_size(), 2);
    EXPECT_EQ(b.doublevalue(1), 2.0);
    // Whichever form was read, the output is the unpacked one, so packed input is not reproduced
    // byte for byte.
    EXPECT_EQ(b.SerializeAsString(), unpacked);
    EXPECT_EQ(a.SerializeAsString(), unpacked);
}

TEST(ProjectionSchema, VersionIsFifteenBytesOfFixedWidthNumbers) {
    tavin::pb::projection::Setup::Version version;
    version.set_major_version(1);
    version.set_minor_version(0);
    version.set_update_version(0);
    // Each number takes a tag and four bytes, 3 * 5 = 15 in all, whatever its value. The tags
    // 0x0d, 0x15 and 0x1d are fields 1 to 3 with wire type 5. The two zeros are written too,
    // because they were set explicitly.
    EXPECT_EQ(version.SerializeAsString(), bytes({0x0d, 1, 0, 0, 0, 0x15, 0, 0, 0, 0, 0x1d, 0, 0, 0, 0}));

    tavin::pb::projection::Setup setup;
    // An empty Setup is complete, but once a version is present its own required numbers count,
    // and here two are missing.
    setup.mutable_version()->set_major_version(1);
    EXPECT_FALSE(setup.IsInitialized());
}

TEST(ProjectionSchema, EulerOrdersHaveAngleAndAxisNamesForOneNumber) {
    namespace rotation = tavin::pb::projection::spatial::rotation;
    auto orders = rotation::EulerOrder_descriptor();
    // The index is the enum number in both tables. With roll on X, pitch on Y and yaw on Z, entry
    // 2 is "PRY" by angle and "YXZ" by axis.
    const char* by_angle[] = {"RPY", "RYP", "PRY", "PYR", "YRP", "YPR"};
    const char* by_axis[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(orders->FindValueByName(by_angle[n])->number(), n);
        EXPECT_EQ(orders->FindValueByName(by_axis[n])->number(), n);
        // The name given for a number is the first one declared, so the angle names have to
        // precede the axis names in the schema.
        EXPECT_EQ(rotation::EulerOrder_Name(static_cast<rotation::EulerOrder>(n)), by_angle[n]);
    }
}

} // namespace
