/*
 * Checks the protobuf schema linked into the test binary against the lists returned by
 * schema_files() and schema_extensions(). The first tests look the listed names up in the
 * generated descriptor pool and pin the counts, numbers and extendees. Another walks the
 * descriptors from the listed files through their imports and compares what it finds with the
 * lists. The last ones show the effect on data: a registered extension parses into a typed payload
 * and appears in JSON under its full name, while an undeclared one stays in the unknown fields.
 */
#include "tavin/pb/schema_registration.h"

#include <set>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include "tavin/pb/container/v1/coordinates/Coordinate.pb.h"
#include "tavin/pb/container/v1/coordinates/Time.pb.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/json.h"

namespace {

namespace gp = google::protobuf;
using tavin::pb::schema_extensions;
using tavin::pb::schema_files;

TEST(SchemaRegistration, EveryFileAndExtensionIsFoundByName) {
    EXPECT_NO_THROW(tavin::pb::check_schema_registration());
    EXPECT_TRUE(tavin::pb::missing_schema_registrations().empty());
    // Both totals are exact, so adding a schema file or extension means updating them. The 81
    // extensions are the 10 data container ones plus 39 requests and 32 responses, all counted in
    // the next test.
    EXPECT_EQ(schema_files().size(), 76u);
    EXPECT_EQ(schema_extensions().size(), 81u);
}

TEST(SchemaRegistration, ListsTheDataContainerExtensionsWithNumberAndExtendee) {
    struct {
        const char* full_name;
        const char* extendee;
        int number;
    } expected[] = {
        {"tavin.pb.container.v1.coordinates.Time.coordinate", "tavin.pb.container.v1.coordinates.Coordinate", 101},
        {"tavin.pb.container.v1.coordinates.Geographic.coordinate", "tavin.pb.container.v1.coordinates.Coordinate", 100},
        {"tavin.pb.container.v1.commands.PTZ.ptzCommand", "tavin.pb.container.v1.commands.Command", 100},
        {"tavin.pb.container.v1.events.GenericEventMessage.GenericEvent", "tavin.pb.container.v1.events.Event", 100},
        {"tavin.pb.container.v1.attributes.GenericAttributeMessage.GenericAttribute",
         "tavin.pb.container.v1.attributes.Attribute", 101},
        {"tavin.pb.container.v1.encryption.EVP_Encryption.encryption", "tavin.pb.container.v1.encryption.Encryption",
         100},
        {"tavin.pb.container.v1.data.RozaridCodecProperties.RozaridProperties",
         "tavin.pb.container.v1.data.CodecProperties", 100},
        {"tavin.pb.container.v1.data.MediaCodecProperties.MediaProperties", "tavin.pb.container.v1.data.CodecProperties",
         200},
        {"tavin.pb.container.v1.data.VideoCodecProperties.VideoProperties",
         "tavin.pb.container.v1.data.MediaCodecProperties", 300},
        {"tavin.pb.container.v1.data.AudioCodecProperties.AudioProperties",
         "tavin.pb.container.v1.data.MediaCodecProperties", 400},
    };
    auto pool = gp::DescriptorPool::generated_pool();
    for (const auto& e : expected) {
        SCOPED_TRACE(e.full_name);
        auto field = pool->FindExtensionByName(e.full_name);
        // Lookup gives null for an unregistered name; the assertion has to stop the test before
        // field is dereferenced.
        ASSERT_NE(field, nullptr);
        // A number is unique only within its extendee: 100 serves Coordinate, Command, Event,
        // Encryption and CodecProperties at once, so number and extendee must be checked together.
        EXPECT_EQ(field->containing_type()->full_name(), e.extendee);
        EXPECT_EQ(field->number(), e.number);
        EXPECT_EQ(field->type(), gp::FieldDescriptor::TYPE_MESSAGE);
        EXPECT_FALSE(field->is_repeated());
    }

    // The control protocol's extensions: 39 of RequestBase, then 32 of
    // ResponseBase, each numbered by its message type.
    int requests = 0, responses = 0;
    for (const auto& e : schema_extensions()) {
        std::string extendee = e.extendee;
        if (extendee == "tavin.pb.controlmessages.v1.RequestBase") ++requests;
        if (extendee == "tavin.pb.controlmessages.v1.ResponseBase") ++responses;
    }
    EXPECT_EQ(requests, 39);
    EXPECT_EQ(responses, 32);
}

// Walks every file reachable from the listed ones and every extension they
// declare: a schema file or extension added without joining the start-up
// check fails here.
TEST(SchemaRegistration, TheListsCoverEverySchemaFileAndExtension) {
    auto pool = gp::DescriptorPool::generated_pool();
    std::set<std::string> listed_files, listed_extensions;
    for (const auto& f : schema_files()) listed_files.insert(f.name);
    for (const auto& e : schema_extensions()) listed_extensions.insert(e.full_name);
    // A set drops repeated names, so equal sizes prove that neither list holds a duplicate.
    EXPECT_EQ(listed_files.size(), schema_files().size());
    EXPECT_EQ(listed_extensions.size(), schema_extensions().size());

    std::set<std::string> seen;
    std::vector<const gp::FileDescriptor*> todo;
    // A name missing from the pool pushes null here; the assertion inside the loop catches it
    // before use.
    for (const auto& f : schema_files()) todo.push_back(pool->FindFileByName(f.name));
    std::set<std::string> declared_extensions;
    // Gathers extensions declared inside a message and, recursively, inside its nested types. A
    // lambda cannot name itself, so it receives itself as self, and the recursion needs the
    // explicit void return type.
    auto collect = [&](auto&& self, const gp::Descriptor* message) -> void {
        for (int i = 0; i < message->extension_count(); ++i) declared_extensions.insert(message->extension(i)->full_name());
        for (int i = 0; i < message->nested_type_count(); ++i) self(self, message->nested_type(i));
    };
    while (!todo.empty()) {
        auto file = todo.back();
        todo.pop_back();
        ASSERT_NE(file, nullptr);
        // Files can share imports, so one may be queued several times; only its first visit is
        // processed.
        if (!seen.insert(file->name()).second) continue;
        for (int i = 0; i < file->dependency_count(); ++i) todo.push_back(file->dependency(i));
        for (int i = 0; i < file->extension_count(); ++i) declared_extensions.insert(file->extension(i)->full_name());
        for (int i = 0; i < file->message_type_count(); ++i) collect(collect, file->message_type(i));
        // rfind with position 0 is a prefix test. Imports from outside tavin/ are still walked,
        // but need not be listed.
        if (file->name().rfind("tavin/", 0) == 0) {
            EXPECT_TRUE(listed_files.count(file->name())) << file->name();
        }
        EXPECT_EQ(file->options().optimize_for(), gp::FileOptions::SPEED) << file->name();
    }
    // Equality works both ways: it fails for a declared extension that is not listed and for a
    // listed one that no reachable file declares.
    EXPECT_EQ(declared_extensions, listed_extensions);
}

TEST(SchemaRegistration, AParsedExtensionBecomesItsTypedPayload) {
    // Coordinate { MyType: Time, extension 101: Time { Source 1, Stamp 5, Format 1 } }
    const std::string wire("\x08\x65\xaa\x06\x07\x08\x01\x10\x05\xf0\x01\x01", 12);
    // In the bytes above, aa 06 is the varint 810, which is 101 * 8 + 2: field 101,
    // length-delimited. The next byte gives 7 bytes of payload, in which f0 01 is 240, or 30 * 8 +
    // 0, making Format field 30.
    tavin::pb::container::v1::coordinates::Coordinate coordinate;
    ASSERT_TRUE(coordinate.ParseFromString(wire));
    ASSERT_TRUE(coordinate.HasExtension(tavin::pb::container::v1::coordinates::Time::coordinate));
    EXPECT_EQ(coordinate.GetExtension(tavin::pb::container::v1::coordinates::Time::coordinate).stamp(), 5u);
    // Parsing also succeeds when an extension is not registered, as its bytes then go to the
    // unknown fields; an empty set shows that nothing was left there.
    EXPECT_TRUE(coordinate.GetReflection()->GetUnknownFields(coordinate).empty());
    EXPECT_EQ(tavin::pb::to_json_string(coordinate),
              "{\"MyType\": 101, \"tavin.pb.container.v1.coordinates.Time.coordinate\": "
              "{\"Source\": 1, \"Stamp\": 5, \"Format\": 1}}");
}

TEST(SchemaRegistration, AnUndeclaredRequestExtensionStaysAnUnknownField) {
    // RequestBase { Id 1, Type START_PIPELINE, field 99: empty message }
    const std::string wire("\x08\x01\x10\x32\x9a\x06\x00", 7);
    tavin::pb::controlmessages::v1::RequestBase request;
    // The partial calls skip the required-field check, so the result does not depend on what else
    // RequestBase requires. The explicit length 7 above keeps the final zero byte, which a C
    // string would lose.
    ASSERT_TRUE(request.ParsePartialFromString(wire));
    EXPECT_EQ(request.GetReflection()->GetUnknownFields(request).field_count(), 1);
    EXPECT_EQ(request.SerializePartialAsString(), wire);
}

TEST(SchemaRegistration, ResponsePayloadsAreKeyedByTheirFullNameInJson) {
    tavin::pb::controlmessages::v1::ResponseBase response;
    response.set_responseto(1);
    // MutableExtension alone marks the extension as present, so the untouched payload still prints
    // as {}.
    response.MutableExtension(tavin::pb::controlmessages::v1::GetOutputCatalogResponseMessage::GetOutputCatalogResponse);
    EXPECT_NE(tavin::pb::to_json_string(response).find(
                  "\"tavin.pb.controlmessages.v1.GetOutputCatalogResponseMessage.GetOutputCatalogResponse\": {}"),
              std::string::npos);
}

} // namespace
