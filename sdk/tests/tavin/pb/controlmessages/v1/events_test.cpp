/*
 * Checks how events behave on the wire: which of them are complete with a Type alone, which
 * payload fields are required, and what happens to list values and field numbers that are not
 * declared. The first test reuses one event object in steps, so its order matters; the other two
 * start from bytes written by hand.
 */
#include "tavin/pb/controlmessages/v1/Events.pb.h"

#include <gtest/gtest.h>

#include "wire_bytes.h"

namespace {

namespace pb = tavin::pb::controlmessages::v1;
namespace ev = tavin::pb::controlmessages::v1::events;
using tavin::test::hex_bytes;
using tavin::test::to_hex;

TEST(Events, TypeAloneAndDefaults) {
    ev::EventBase event;
    EXPECT_EQ(event.type(), ev::NEW_PIPELINE_STATE);
    EXPECT_FALSE(event.has_type());
    EXPECT_FALSE(event.IsInitialized());

    for (auto type : {ev::SHUTTING_DOWN, ev::SYSTEM_STARTED, ev::DEVICE_DISCOVERY_STARTED,
                      ev::DEVICE_DISCOVERY_STOPPED}) {
        SCOPED_TRACE(type);
        event.set_type(type);
        EXPECT_TRUE(event.IsInitialized());
        // One byte of key and one of value, since these types are below 128.
        EXPECT_EQ(event.SerializeAsString().size(), 2u);
    }

    event.set_type(ev::LOG_MESSAGE);
    auto* log = event.mutable_logmessageevent();
    EXPECT_FALSE(event.IsInitialized()) << "a log event needs its Message";
    log->set_message("disk full");
    EXPECT_TRUE(event.IsInitialized());
    EXPECT_EQ(log->severity(), ev::LogMessageEventMessage::SEV_INFO);
    EXPECT_EQ(log->multiplicity(), 0u);
    EXPECT_EQ(log->tag_size(), 0);
    log->set_severity(ev::LogMessageEventMessage::SEV_ERROR);
    log->set_multiplicity(3);
    // Clear restores the defaults and also drops Message, which leaves the surrounding event
    // incomplete again.
    log->Clear();
    EXPECT_EQ(log->severity(), ev::LogMessageEventMessage::SEV_INFO);
    EXPECT_EQ(log->multiplicity(), 0u);

    // Removes the log payload too. Left in place without its Message, it would keep the event
    // incomplete in the checks below.
    event.Clear();
    event.set_type(ev::NEW_PIPELINE_STATE);
    event.mutable_newpipelinestateevent()->set_state(ev::NewPipelineStateEventMessage::RUNNINGSTATE_RUNNING);
    EXPECT_FALSE(event.IsInitialized()) << "both states are required";
    event.mutable_newpipelinestateevent()->set_recordingstate(
        ev::NewPipelineStateEventMessage::RECORDINGSTATE_PAUSED);
    EXPECT_TRUE(event.IsInitialized());
    // 08 32 is Type 50. The payload has the same number: 50 * 8 + 2 = 402 gives 92 03, then length
    // 04 and the states 1 and 2.
    EXPECT_EQ(to_hex(event.SerializeAsString()), "08 32 92 03 04 08 01 10 02");

    ev::ComponentPropertiesLoadedEventMessage loaded;
    EXPECT_FALSE(loaded.done());
    // Touching the mutable accessor is enough to make the description present.
    loaded.mutable_component();
    EXPECT_FALSE(loaded.IsInitialized()) << "a present description must be complete";
}

TEST(Events, ContentTypesParsePackedAndUnpacked) {
    ev::DataContentUpdateEventMessage unpacked;
    ASSERT_TRUE(unpacked.ParseFromString(hex_bytes("08 01 08 02 08 05 08 02")));
    ev::DataContentUpdateEventMessage packed;
    ASSERT_TRUE(packed.ParseFromString(hex_bytes("0A 04 01 02 05 02")));
    ASSERT_EQ(packed.contenttypes_size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(packed.contenttypes(i), unpacked.contenttypes(i));
    EXPECT_EQ(packed.contenttypes(2), pb::USER_DATA);
    // Written unpacked, one key per value, whatever form was read.
    EXPECT_EQ(to_hex(packed.SerializeAsString()), "08 01 08 02 08 05 08 02");

    // A value outside DataContentType leaves the list and is kept aside.
    ASSERT_TRUE(packed.ParseFromString(hex_bytes("0A 03 01 04 02")));
    // Parsing first cleared the four earlier values, so only 1 and 2 are left.
    ASSERT_EQ(packed.contenttypes_size(), 2);
    EXPECT_EQ(packed.contenttypes(1), pb::PROJECTION_SETUP);
    // The input order 1, 4, 2 becomes 1, 2, 4, because unknown values are written last.
    EXPECT_EQ(to_hex(packed.SerializeAsString()), "08 01 08 02 08 04");
}

TEST(Events, ExtensionDataFromHundredUpIsKept) {
    // Type 51 with field 100 (varint 7) and field 60 (varint 1), both unknown here.
    const auto bytes = hex_bytes("08 33 E0 03 01 A0 06 07");
    ev::EventBase event;
    ASSERT_TRUE(event.ParseFromString(bytes));
    EXPECT_EQ(event.type(), ev::SHUTTING_DOWN);
    // The bytes match because both unknown fields already follow Type.
    EXPECT_EQ(event.SerializeAsString(), bytes);
}

} // namespace
