/*
 * Sends requests over a bus to an Easy_requests_node and checks the answers for services, system
 * GUID and key pairs. Fixture sets the node up in a fixed order, options first and the bus last,
 * and its ask method sends one request and keeps the response for the checks. Service trees are
 * turned into plain Row values to compare them whole, and generated keys are written to files and
 * examined with the openssl command line tool.
 */
#include "tavin/lyr/msg/system_v2/pimpl/easy_requests_node.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../bus_client_fixture.h"
#include "support/log_capture.h"
#include "support/program_options.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "tavin/ext/openssl/crypto/rsa_key.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Service.pb.h"

namespace tavin::lyr::msg::system_v2::pimpl {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
using tavin::test::Bus_client;
using tavin::test::shell;
using tavin::test::shell_quote;

// Options are loaded before the services list is built, and the node joins the bus when it is
// fully configured.
struct Fixture {
    explicit Fixture(const std::vector<std::string>& arguments = {}) {
        test::parse_program_options(arguments);
        node.load_options("v2-");
        node.set_system_guid("5f0c6a2e-guid");
        node.set_key_pair_generator([] {
            const auto [public_key, private_key] = ext::openssl::crypto::generate_rsa_key_pair();
            return std::pair(public_key->text, private_key->text);
        });
        node.build_services_list();
        node.register_on(bus);
        // The program options are shared by the whole process, so they are parsed again from an
        // empty list to keep this fixture's arguments from later ones. Requests are sent after
        // this point, so the answers reflect what the node read while it was set up.
        test::parse_program_options({});
    }
    // Returns a reference to the response member, which the next call overwrites: read what is
    // needed before asking again. The id 11 given to the request must come back as responseto.
    const pbc::ResponseBase& ask(pbc::MessageType type) {
        answer = client.ask(node.node_id(), Bus_client::make_request(type, 11));
        EXPECT_TRUE(answer) << "no answer within 10 s";
        // No answer: an empty response fails the checks instead of a crash.
        response = answer ? answer->read()->response() : pbc::ResponseBase();
        EXPECT_EQ(response.responseto(), 11);
        EXPECT_EQ(response.type(), type);
        return response;
    }

    std::shared_ptr<sys::System_bus> bus = std::make_shared<sys::System_bus>();
    Bus_client client{bus};
    Easy_requests_node node;
    Control_message_safe answer;
    pbc::ResponseBase response;
};

// A service as plain values, nested ones included, so that one comparison covers the whole tree.
// An unset protocol becomes 0 and an unset text becomes empty, so Row{} stands for an entry with
// no field set.
struct Row {
    std::string url;
    std::string urn;
    int protocol = 0;
    std::vector<Row> nested;
    bool operator==(const Row&) const = default;
};

Row row_of(const pbc::Service& service) {
    Row row{service.url(), service.urn(), service.has_protocol() ? static_cast<int>(service.protocol()) : 0, {}};
    for (const auto& nested : service.services()) row.nested.push_back(row_of(nested));
    return row;
}

TEST(EasyRequestsNode, ServicesFollowTheOptionsReadAtStartUp) {
    const Row ssh{"ssh://*:22", "tavin:service/ssh", 10, {}};
    // The nested edit entry extends the parent's URL with a query; {id} and {type} are literal
    // text in the answer and are not filled in.
    const Row builder{"http://*/webbuilder",
                      "tavin:service/webbuilder",
                      9,
                      {{"http://*/webbuilder?action=edit&id={id}&type={type}", "tavin:service/webbuilder/edit", 9, {}}}};
    struct {
        std::vector<std::string> arguments;
        std::vector<Row> rows;
    } cases[] = {
        {{}, {ssh}},
        {{"--v2-ssh-server", "off"}, {}},
        {{"--v2-webbuilder", "on"}, {ssh, builder}},
        // Another scheme: the entries are listed, with no field set.
        {{"--v2-ssh-server-endpoint", "tcp://*:22"}, {Row{}}},
        {{"--v2-ssh-server", "off", "--v2-webbuilder", "on", "--v2-webbuilder-endpoint", "ftp://h/w"},
         {Row{"", "", 0, {Row{}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "defaults" : c.arguments.back());
        Fixture fixture(c.arguments);
        // Refers into the fixture's stored response, so it stays valid as long as the fixture asks
        // nothing else.
        const auto& services = fixture.ask(pbc::GET_SERVICES).GetExtension(
            pbc::GetServicesResponseMessage::GetServicesResponse);
        std::vector<Row> rows;
        for (const auto& service : services.services()) rows.push_back(row_of(service));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(fixture.response.errors_size(), 0);
    }
}

TEST(EasyRequestsNode, AnswersTheSystemGuid) {
    Fixture fixture;
    EXPECT_EQ(fixture.ask(pbc::GET_SYSTEM_GUID).GetExtension(pbc::GetSystemGuidResponseMessage::GetSystemGuidResponse).guid(),
              "5f0c6a2e-guid");
}

// The modulus openssl reads from a PEM file, checking the key on the way.
std::string modulus(const std::filesystem::path& file, bool is_public) {
    const std::string in = shell_quote(file.string());
    if (!is_public) {
        // Both output streams are merged, so the verdict is found whichever one openssl writes it
        // to.
        const auto check = shell("openssl rsa -check -noout -in " + in + " 2>&1");
        EXPECT_EQ(check.exit_code, 0) << check.out;
        EXPECT_NE(check.out.find("RSA key ok"), std::string::npos) << check.out;
        const auto text = shell("openssl rsa -noout -text -in " + in + " 2>&1");
        EXPECT_NE(text.out.find("2048 bit"), std::string::npos);
    }
    // The option -RSAPublicKey_in reads the "BEGIN RSA PUBLIC KEY" form that the test asserts.
    // Here the error stream is left out, because the output is compared between the public and the
    // private file and a stray message would make equal keys differ.
    const auto result =
        shell(std::string("openssl rsa ") + (is_public ? "-RSAPublicKey_in " : "") + "-noout -modulus -in " + in);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    return result.out;
}

TEST(EasyRequestsNode, GeneratesAFreshValid2048BitKeyPairPerRequestAndNeverLogsIt) {
    // Installed before the fixture, so it also captures what the node logs while it is set up.
    test::Log_capture capture;
    Fixture fixture;
    // The product's generator, run before the requests: 2048-bit key
    // generation on a busy machine can take longer than an answer may.
    std::deque<std::pair<std::string, std::string>> generated;
    for (int i = 0; i < 2; ++i) {
        const auto [public_key, private_key] = ext::openssl::crypto::generate_rsa_key_pair();
        generated.emplace_back(public_key->text, private_key->text);
    }
    int calls = 0;
    fixture.node.set_key_pair_generator([&] {
        ++calls;
        // Two pairs serve two requests; a node that asked for more per request would run out here
        // instead of passing unnoticed.
        if (generated.empty()) throw std::runtime_error("more key pairs asked for than requests made");
        auto pair = generated.front();
        generated.pop_front();
        return pair;
    });
    test::Temp_dir dir;
    std::vector<std::string> moduli;
    for (int i = 0; i < 2; ++i) {
        const auto& pair =
            fixture.ask(pbc::GENERATE_KEYPAIR).GetExtension(pbc::GenerateKeypairResponseMessage::GenerateKeypairResponse);
        ASSERT_NE(pair.publickey().find("BEGIN RSA PUBLIC KEY"), std::string::npos);
        ASSERT_NE(pair.privatekey().find("BEGIN RSA PRIVATE KEY"), std::string::npos);
        const auto public_file = dir / ("public" + std::to_string(i));
        const auto private_file = dir / ("private" + std::to_string(i));
        // Each temporary stream is closed at the end of its statement, so the file is complete
        // when openssl opens it.
        std::ofstream(public_file) << pair.publickey();
        std::ofstream(private_file) << pair.privatekey();
        const auto from_public = modulus(public_file, true);
        // Equal moduli show that the two halves belong together, so the node has not mixed keys of
        // different pairs.
        EXPECT_EQ(from_public, modulus(private_file, false));
        moduli.push_back(from_public);
        for (const auto& text : capture.texts()) EXPECT_EQ(text.find("PRIVATE KEY"), std::string::npos) << text;
    }
    // Different moduli show that the second request got its own pair and not a stored copy of the
    // first; the call count confirms one generator call per request.
    EXPECT_NE(moduli[0], moduli[1]);
    EXPECT_EQ(calls, 2);
}

TEST(EasyRequestsNode, WithoutAKeyGeneratorKeyPairRequestsGetAnError) {
    Fixture fixture;
    fixture.node.set_key_pair_generator(nullptr);
    const auto& response = fixture.ask(pbc::GENERATE_KEYPAIR);
    // The request is still answered, with one error and without the key pair extension, so a
    // client cannot take an empty pair for a result.
    ASSERT_EQ(response.errors_size(), 1);
    EXPECT_EQ(response.errors(0).description(), "Key pair generation is not available.");
    EXPECT_FALSE(response.HasExtension(pbc::GenerateKeypairResponseMessage::GenerateKeypairResponse));
}

} // namespace
} // namespace tavin::lyr::msg::system_v2::pimpl
