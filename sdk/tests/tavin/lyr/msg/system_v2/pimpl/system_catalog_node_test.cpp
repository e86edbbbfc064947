/*
 * Checks how times are written for the system catalog, how a hardware id is derived from machine
 * id files, and how the node answers a catalog request. The first two tests call free functions
 * with fixed input. The third registers a node on a bus and then asks it through a client.
 */
#include "tavin/lyr/msg/system_v2/pimpl/system_catalog_node.h"

#include <gtest/gtest.h>

#include <fstream>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "../bus_client_fixture.h"
#include "support/temp_dir.h"
#include "tavin/lyr/msg/system_v2/pimpl/hardware_id.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/SystemCatalog.pb.h"

namespace tavin::lyr::msg::system_v2::pimpl {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
namespace pt = boost::posix_time;

TEST(SystemCatalogNode, WritesTimesInIso8601ExtendedForm) {
    const struct {
        pt::ptime time;
        // Trailing zeros of the fraction are dropped, and a zero fraction is left out: .250
        // becomes .25, while one microsecond keeps all six digits.
        const char* text;
    } cases[] = {
        {pt::time_from_string("2021-02-10 07:08:09"), "2021-02-10T07:08:09"},
        {pt::time_from_string("2021-02-10 23:59:59.250"), "2021-02-10T23:59:59.25"},
        {pt::time_from_string("2000-01-01 00:00:00.000001"), "2000-01-01T00:00:00.000001"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_iso_8601(c.time), c.text);
}

TEST(SystemCatalogNode, HardwareIdComesFromTheFirstFileWithAMachineId) {
    test::Temp_dir dir;
    // A file with nothing but a line break counts as having no id, so the search moves on as it
    // does for a path that does not exist.
    std::ofstream(dir / "empty") << "\n";
    std::ofstream(dir / "id") << "0123456789abcdef0123456789abcdef\n";
    const auto id = hardware_id({dir / "missing", dir / "empty", dir / "id"});
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, hash_machine_id("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(id->size(), 64u);
    EXPECT_NE(*id, hash_machine_id("0123456789abcdef0123456789abcdee"));
    EXPECT_FALSE(hardware_id({dir / "missing", dir / "empty"}));
}

TEST(SystemCatalogNode, AnswersARequestInPlace) {
    auto bus = std::make_shared<sys::System_bus>();
    System_catalog_node node;
    node.register_on(bus);
    test::Bus_client client(bus);
    const auto answer = client.ask(node.node_id(), test::Bus_client::make_request(pbc::GET_SYSTEM_CATALOG, 3));
    ASSERT_NE(answer, nullptr);
    const auto reader = answer->read();
    // False if a required field were unset anywhere in the message, extensions included.
    EXPECT_TRUE(reader->IsInitialized());
    EXPECT_EQ(reader->response().responseto(), 3);
    const auto& catalog =
        reader->response().GetExtension(pbc::GetSystemCatalogResponseMessage::GetSystemCatalogResponse).catalog();
    EXPECT_EQ(catalog.name(), "system-catalog");
    EXPECT_TRUE(catalog.has_sdk_version());

}

} // namespace
} // namespace tavin::lyr::msg::system_v2::pimpl
