/*
 * Checks the message with which a system announces itself, built from its control address, version
 * and guid. Each table row gives these inputs and the fields expected from them, and one loop
 * checks every row against the same list of rules. The message offers two services, control and
 * events, where the events address is derived from the control address.
 */
#include "tavin/msg/controlmessages/v1/discovered_system_message.h"

#include <optional>

#include <gtest/gtest.h>

#include "tavin/msg/controlmessages/v1/system_icon.h"
#include "tavin/pb/controlmessages/v1/Discovery.pb.h"
#include "tavin/util/local_host_name.h"

namespace tavin::msg::controlmessages::v1 {
namespace {

namespace pbc = pb::controlmessages::v1;
using System = pbc::discovery::DiscoveredSystemMessage;

TEST(DiscoveredSystemMessage, DescribesTheSystem) {
    struct {
        std::string control;
        System_version version;
        std::string guid;
        System::SystemType system;
        // None means that the field must be absent, which differs from a present 0: an unknown
        // version of a V2 system reports 0, while a wholly unknown version reports V2 with no
        // number.
        std::optional<std::uint32_t> system_version;
        std::string hostname;  // "" for the local host name
        std::string events;
    } cases[] = {
        {"tcp://*:12345", System_version::System_v2_silver_newt, "guid-1", System::SystemV2, 2, "", "tcp://*:12346"},
        {"tcp://10.0.0.5:9000", System_version::System_v1_garnet_vole, "", System::SystemV1, std::nullopt,
         "10.0.0.5", "tcp://10.0.0.5:9001"},
        {"tcp://host:1", System_version::System_v2_copper_wren, "g", System::SystemV2, 1, "host", "tcp://host:2"},
        {"tcp://host:1", System_version::System_v2_unknown, "g", System::SystemV2, 0, "host", "tcp://host:2"},
        {"tcp://host:1", System_version::Unknown, "g", System::SystemV2, std::nullopt, "host", "tcp://host:2"},
        // A control port that gives no events address.
        {"tcp://host:x", System_version::System_v2_silver_newt, "g", System::SystemV2, 2, "host", ""},
    };
    for (const auto& c : cases) {
        // The version is part of the trace because several rows share the same control address.
        SCOPED_TRACE(c.control + " " + std::to_string(static_cast<int>(c.version)));
        const auto message = make_discovered_system_message(c.control, c.version, c.guid);
        EXPECT_EQ(message.system(), c.system);
        // Presence is checked apart from the value, since the getter of an absent field would give
        // a default number.
        EXPECT_EQ(message.has_system_version(), c.system_version.has_value());
        if (c.system_version) {
            EXPECT_EQ(message.system_version(), *c.system_version);
        }
        EXPECT_EQ(message.hostname(), c.hostname.empty() ? util::local_host_name() : c.hostname);
        EXPECT_TRUE(message.has_svg_icon());
        EXPECT_EQ(message.svg_icon(), system_icon(c.version));
        // An empty guid is left out of the message and not sent as an empty string.
        EXPECT_EQ(message.has_guid(), !c.guid.empty());
        EXPECT_EQ(message.guid(), c.guid);
        EXPECT_FALSE(message.has_name());
        // Has to be an ASSERT, as the lines below index both services.
        ASSERT_EQ(message.services_size(), 2);
        EXPECT_EQ(message.services(0).url(), c.control);
        EXPECT_EQ(message.services(0).urn(), "tavin:service/control");
        EXPECT_EQ(message.services(0).protocol(), pbc::Service::P_ZMQ_REP);
        // When no events address can be derived, the service is still listed, with an empty url.
        EXPECT_EQ(message.services(1).url(), c.events);
        EXPECT_EQ(message.services(1).urn(), "tavin:service/events");
        EXPECT_EQ(message.services(1).protocol(), pbc::Service::P_ZMQ_SUB);
        EXPECT_FALSE(message.services(0).has_name());
    }
}

} // namespace
} // namespace tavin::msg::controlmessages::v1
