// GET_SYSTEM_CATALOG from the outside: a Python peer asks a running server
// layer; in a network namespace made for the test, its interfaces are
// compared with what iproute2 reports.

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "server_layer_fixture.h"
#include "support/shell.h"
#include "tavin/util/app/build_info.h"

namespace tavin::lyr::msg::system_v2 {
namespace {

using namespace std::chrono_literals;
using test::Peer_line;

// Runs the peer to its end and returns its lines: the answer first, then one line for each address
// entry. An empty result means that the peer printed nothing.
std::vector<std::string> ask_catalog(const test::Server_layer& server) {
    test::Child_process peer(
        test::debian_python(),
        {std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/lyr/msg/system_v2/catalog_peer.py",
         std::string(TAVIN_BINARY_DIR) + "/gen/python", server.control_url(), "10000"});
    return peer.read_all(20s);
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

TEST(SystemCatalog, DescribesTheSoftwareAndTheMachine) {
    test::Server_layer server;
    const auto lines = ask_catalog(server);
    ASSERT_FALSE(lines.empty());
    const Peer_line answer = test::parse_peer_line(lines.front());
    ASSERT_EQ(answer.at("kind"), "answer");
    EXPECT_EQ(answer.at("valid"), "1");
    EXPECT_EQ(answer.at("response_to"), "5");
    EXPECT_EQ(answer.at("response_type"), "85");
    EXPECT_EQ(answer.at("errors"), "0");
    EXPECT_EQ(answer.at("name"), "system-catalog");
    EXPECT_EQ(answer.at("system_name"), "System_v2_silver_newt");
    EXPECT_EQ(answer.at("branch"), util::app::build_branch());
    EXPECT_EQ(answer.at("commit"), util::app::build_revision());

    // The version is the date of the build time.
    std::smatch date;
    const std::string commit_date = answer.at("date");
    // The fraction of a second is optional but must not end in zero: "T08:09:10" and
    // "T08:09:10.25" match, "T08:09:10.250" does not.
    ASSERT_TRUE(std::regex_match(commit_date, date, std::regex(R"((\d{4})-(\d{2})-(\d{2})T\d{2}:\d{2}:\d{2}(\.\d*[1-9])?)")))
        << commit_date;
    // A date of 2024-05-17 gives version 24.5.17. stoi reads decimal, so the leading zero of "05"
    // is dropped.
    EXPECT_EQ(std::stoi(answer.at("major")), std::stoi(date[1]) - 2000);
    EXPECT_EQ(std::stoi(answer.at("minor")), std::stoi(date[2]));
    EXPECT_EQ(std::stoi(answer.at("patch")), std::stoi(date[3]));

    // The keyed hash of the machine id, never the id itself; openssl is the
    // oracle.
    std::ifstream in("/etc/machine-id");
    std::string machine_id;
    // The skip comes this late on purpose of order: the checks above have already run and still
    // count, and only the hash needs the file.
    if (!std::getline(in, machine_id)) GTEST_SKIP() << "no /etc/machine-id on this machine";
    // printf %s adds no newline, which would change the hash. With -r openssl prints the digest
    // first: 32 bytes of SHA-256 as 64 hex digits, which substr then takes.
    const auto oracle = test::shell("printf %s " + test::shell_quote(machine_id) +
                                    " | openssl dgst -sha256 -hmac tavin-system-catalog-hardware-id -r");
    ASSERT_EQ(oracle.exit_code, 0);
    const std::string expected = trimmed(oracle.out).substr(0, 64);
    EXPECT_EQ(answer.at("hardware_id"), expected);
    EXPECT_NE(answer.at("hardware_id").find_first_not_of("0123456789abcdef"), 0u);
    EXPECT_EQ(answer.at("hardware_id").find(machine_id), std::string::npos);
    // Asked again, the same.
    const auto again = ask_catalog(server);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(test::parse_peer_line(again.front()).at("hardware_id"), expected);
}

// The address lines that the catalogue should hold, from `ip -j addr`:
// interfaces with addresses, IPv4 entries filled, others empty.
std::vector<std::string> expected_address_lines() {
    // jq prints one row of five tab-separated cells for each address: interface, family, address,
    // whether the UP flag is set, and MAC. An interface with two addresses gives two rows.
    const auto table = test::shell(
        "ip -j addr | jq -r '.[] | select((.addr_info | length) > 0) | . as $i | .addr_info[] | "
        "[$i.ifname, .family, (.local // \"\"), (($i.flags | index(\"UP\")) != null | tostring), $i.address] | @tsv'");
    EXPECT_EQ(table.exit_code, 0);
    std::vector<std::string> lines;
    std::istringstream rows(table.out);
    std::string row;
    while (std::getline(rows, row)) {
        std::vector<std::string> cells;
        std::istringstream fields(row);
        std::string cell;
        while (std::getline(fields, cell, '\t')) cells.push_back(cell);
        // A row of another shape is reported and skipped, because the cells are read by index
        // below.
        if (cells.size() != 5) {
            ADD_FAILURE() << row;
            continue;
        }
        // An IPv6 address still gets its line, but one that holds only the interface's name.
        if (cells[1] != "inet") {
            lines.push_back("address iface=" + cells[0] + " empty");
            continue;
        }
        // The MAC is rewritten from hex pairs to decimal numbers: "02:00:00:00:00:01" becomes
        // "2,0,0,0,0,1".
        std::string mac;
        std::istringstream bytes(cells[4]);
        std::string byte;
        while (std::getline(bytes, byte, ':')) mac += (mac.empty() ? "" : ",") + std::to_string(std::stoi(byte, nullptr, 16));
        lines.push_back("address iface=" + cells[0] + " ip4=" + cells[2] + " active=" + (cells[3] == "true" ? "1" : "0") +
                        " loopback=" + (cells[2].rfind("127.", 0) == 0 ? "1" : "0") + " mac=" + mac);
    }
    return lines;
}

// Tells the two runs of the test below apart. The outer run starts this same program again in a
// new namespace with the variable set, and the inner run does the comparing.
constexpr const char* inside_variable = "TAVIN_TEST_INSIDE_NETWORK_NAMESPACE";

// Inside: lo up, a veth of fixed MAC with one IPv4 and one IPv6 address, its
// peer up (so the veth has a carrier) and without addresses.
TEST(SystemCatalog, InterfacesMatchIproute2InANetworkNamespace) {
    if (std::getenv(inside_variable)) {
        test::Server_layer server;
        const auto lines = ask_catalog(server);
        ASSERT_FALSE(lines.empty());
        // Skips the answer line; the ASSERT above makes begin() + 1 valid.
        const std::vector<std::string> addresses(lines.begin() + 1, lines.end());
        EXPECT_EQ(addresses, expected_address_lines());
        // The fixed list backs up the comparison with iproute2: if the set-up had failed and both
        // sides were empty, they would still agree with each other.
        EXPECT_EQ(addresses, (std::vector<std::string>{
                                 "address iface=lo ip4=127.0.0.1 active=1 loopback=1 mac=0,0,0,0,0,0",
                                 "address iface=lo empty",
                                 "address iface=veth0 ip4=192.0.2.1 active=1 loopback=0 mac=2,0,0,0,0,1",
                                 "address iface=veth0 empty",
                             }));
        return;
    }
    // Some machines do not let ordinary users make namespaces, so this is tried with a harmless
    // command first.
    if (test::shell("unshare -rn true").exit_code != 0) GTEST_SKIP() << "cannot make a user and network namespace here";
    // Resolved here because within the shell /proc/self/exe would name another program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // addrgenmode none keeps the kernel from adding link-local addresses, so veth0 has just the
    // two given here, and nodad makes the IPv6 one usable at once. exec puts the test in the
    // shell's place, so its exit code is the one returned.
    const std::string setup =
        "ip link set lo up && ip link add veth0 type veth peer name veth1 && "
        "ip link set veth0 address 02:00:00:00:00:01 addrgenmode none && ip link set veth1 addrgenmode none && "
        "ip addr add 192.0.2.1/24 dev veth0 && ip addr add 2001:db8::1/64 dev veth0 nodad && "
        "ip link set veth1 up && ip link set veth0 up && " +
        std::string(inside_variable) + "=1 exec " + test::shell_quote(self) +
        " --gtest_filter=SystemCatalog.InterfacesMatchIproute2InANetworkNamespace 2>&1";
    const auto inside = test::shell("timeout 60 unshare -rn sh -c " + test::shell_quote(setup));
    EXPECT_EQ(inside.exit_code, 0) << inside.out;
    // The exit code alone would not do: it is also 0 when the test is skipped or the filter
    // matches nothing.
    EXPECT_NE(inside.out.find("[  PASSED  ] 1 test."), std::string::npos) << inside.out;
}

} // namespace
} // namespace tavin::lyr::msg::system_v2
