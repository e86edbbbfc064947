/*
 * Sends mails through Smtp_sender to a local SMTP peer and compares what the peer received, or the
 * curl result code, with what is expected. Each test starts from the same plain parameters and
 * changes just the fields it is about. The peer reports a message as text lines: envelope first,
 * then headers, then the MIME parts. The TLS tests add certificates made in a temporary directory,
 * and the refusal tests aim at a port nobody serves, so that the result code tells how far a send
 * got.
 */
#include "tavin/ext/curl/smtp_sender.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/free_port.h"
#include "support/log_capture.h"
#include "support/smtp_peer.h"
#include "support/temp_dir.h"

namespace tavin::ext::curl {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Fills in just the server and the two addresses. Names, subject, copy and login keep their
// defaults, so a test can tell a field left unset from one set to empty.
Smtp_parameters plain_to(const std::string& url) {
    Smtp_parameters p;
    p.url = url;
    p.ssl = 0;
    p.from_adress = "ops@example.test";
    p.to_adress = "chief@example.test";
    return p;
}

// Drops the lines that describe MIME parts and keeps the others in order, so the header cases do
// not depend on how the body is built.
std::vector<std::string> headers_and_envelope(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const auto& line : lines)
        if (line.rfind("PART", 0) != 0) kept.push_back(line);
    return kept;
}

struct Header_case {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*change)(Smtp_parameters&);
    std::vector<std::string> expected;
};

TEST(SmtpSender, WritesTheEnvelopeAndTheAddressHeaders) {
    const Header_case cases[] = {
        {"no name, no subject", [](Smtp_parameters&) {},
         {"MAIL FROM ops@example.test", "RCPT TO chief@example.test", "HEADER To: chief@example.test",
          "HEADER From: ops@example.test ()"}},
        {"name and empty subject",
         [](Smtp_parameters& p) {
             p.from_name = "Ops Desk";
             // An empty subject still writes a Subject header, whereas the first case, which
             // leaves it unset, writes none.
             p.subject = "";
         },
         {"MAIL FROM ops@example.test", "RCPT TO chief@example.test", "HEADER To: chief@example.test",
          "HEADER From: ops@example.test (Ops Desk)", "HEADER Subject: "}},
        {"copy without name",
         [](Smtp_parameters& p) {
             p.subject = "Incident 4";
             // The copy address must show up twice: as a second recipient in the envelope, without
             // which the server would not deliver to it, and in the Cc header.
             p.cc_adress = "desk@example.test";
         },
         {"MAIL FROM ops@example.test", "RCPT TO chief@example.test desk@example.test",
          "HEADER To: chief@example.test", "HEADER From: ops@example.test ()", "HEADER Subject: Incident 4",
          "HEADER Cc: desk@example.test"}},
        {"copy with name",
         [](Smtp_parameters& p) {
             p.cc_adress = "desk@example.test";
             // The name follows the address in parentheses. Without a name Cc has no parentheses
             // at all, unlike From, which then ends in "()".
             p.cc_name = "Desk";
         },
         {"MAIL FROM ops@example.test", "RCPT TO chief@example.test desk@example.test",
          "HEADER To: chief@example.test", "HEADER From: ops@example.test ()", "HEADER Cc: desk@example.test (Desk)"}},
    };
    test::Smtp_peer peer;
    Smtp_sender sender;
    std::vector<CURLcode> completed;
    sender.completed.connect([&](CURLcode code) { completed.push_back(code); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that a subject or copy set by one case does not carry over
        // to the next, while the sender itself is reused.
        auto p = plain_to(peer.url());
        c.change(p);
        EXPECT_EQ(sender.send(p), CURLE_OK);
        EXPECT_THAT(headers_and_envelope(peer.next_message()), ElementsAreArray(c.expected));
    }
    // The signal must fire once for each send: four cases give four times CURLE_OK.
    EXPECT_EQ(completed, std::vector<CURLcode>(std::size(cases), CURLE_OK));
}

TEST(SmtpSender, InlineTextsFormOneInlineAlternative) {
    test::Smtp_peer peer;
    auto p = plain_to(peer.url());
    p.inline_html = "<p>Gate 3</p>";
    p.inline_text = "Gate 3";
    EXPECT_EQ(Smtp_sender().send(p), CURLE_OK);
    const auto lines = peer.next_message();
    // Skips MAIL FROM, RCPT TO, To and From. Those are exactly four lines here because neither
    // subject nor copy is set; setting one would shift the parts.
    const std::vector<std::string> parts(lines.begin() + 4, lines.end());
    // The number after PART is the nesting depth: the two texts at depth 2 belong to the
    // alternative at depth 1, which sits in the mixed part at depth 0.
    EXPECT_THAT(parts, ElementsAreArray({"PART 0 multipart/mixed", "PART 1 multipart/alternative disposition=inline",
                                         "PART 2 text/html encoding=8bit text=<p>Gate 3</p>", "PART 2 text/plain text=Gate 3"}));
}

class SmtpSenderTls : public ::testing::Test {
protected:
    void SetUp() override { test::make_test_certificates(dir_.path()); }
    test::Temp_dir dir_;
};

TEST_F(SmtpSenderTls, StartTlsAndLogin) {
    test::Smtp_peer peer({dir_ / "server.pem", dir_ / "server.key", "ops", "s3cret-Pw", {}});
    struct Case {
        const char* name;
        // Without the CA file the issuer of the peer's certificate is unknown, so the send fails
        // at the TLS step, before any login.
        bool with_ca;
        const char* password;
        CURLcode expected;
    };
    const Case cases[] = {
        {"verified and logged in", true, "s3cret-Pw", CURLE_OK},
        {"unknown issuer", false, "s3cret-Pw", CURLE_PEER_FAILED_VERIFICATION},
        {"wrong password", true, "wrong", CURLE_LOGIN_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = plain_to(peer.url());
        // With this value a certificate that cannot be verified ends the send, as the second case
        // shows.
        p.ssl = 3;
        p.user = "ops";
        p.password = c.password;
        if (c.with_ca) p.ca_cert = (dir_ / "ca.pem").string();
        EXPECT_EQ(Smtp_sender().send(p), c.expected);
        // A message is taken from the peer after a successful send alone, since the failing cases
        // end before any mail is handed over.
        if (c.expected == CURLE_OK) EXPECT_FALSE(peer.next_message().empty());
    }
}

// The trace goes to the error stream: read it back from a file.
std::string stderr_of(const std::function<void()>& run, const std::filesystem::path& file) {
    // Text still buffered from earlier would otherwise land in the file and be taken for part of
    // the trace.
    std::fflush(stderr);
    // Keeps a second descriptor for the real error stream, needed to put it back below.
    const int saved = dup(2);
    const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 now refers to the file, so output of the C library and of curl both go there.
    // It keeps the file open after out is closed.
    dup2(out, 2);
    close(out);
    run();
    // Must come before the descriptor is put back, or buffered trace lines would go to the real
    // error stream and be missing from the file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(SmtpSenderTls, VerboseTraceMasksTheLogin) {
    test::Smtp_peer peer({dir_ / "server.pem", dir_ / "server.key", "ops", "s3cret-Pw", {}});
    // PLAIN sends "\0ops\0s3cret-Pw" in one line, LOGIN the password alone.
    const std::pair<const char*, const char*> mechanisms[] = {{"PLAIN", "AG9wcwBzM2NyZXQtUHc="},
                                                              {"LOGIN", "czNjcmV0LVB3"}};
    for (const auto& [mechanism, encoded] : mechanisms) {
        SCOPED_TRACE(mechanism);
        // The AUTH option in the login part of the URL makes curl use the named mechanism, so both
        // encodings of the password are covered whatever the peer offers first.
        auto p = plain_to("smtp://;AUTH=" + std::string(mechanism) + "@127.0.0.1:" + std::to_string(peer.port()));
        p.ssl = 3;
        p.ca_cert = (dir_ / "ca.pem").string();
        p.user = "ops";
        p.password = "s3cret-Pw";
        p.verbose = true;
        // Starts as a failure, so CURLE_OK below can only come from the send.
        CURLcode code = CURLE_FAILED_INIT;
        const auto trace = stderr_of([&] { code = Smtp_sender().send(p); }, dir_ / "trace.txt");
        EXPECT_EQ(code, CURLE_OK);
        EXPECT_THAT(trace, HasSubstr("> AUTH [masked]"));
        // Shows that the trace was really captured and that ordinary commands stay readable;
        // without it, an empty trace would pass the two checks for absent text.
        EXPECT_THAT(trace, HasSubstr("> MAIL FROM:<ops@example.test>"));
        EXPECT_THAT(trace, Not(HasSubstr("s3cret-Pw")));
        EXPECT_THAT(trace, Not(HasSubstr(encoded)));
        EXPECT_FALSE(peer.next_message().empty());
    }
}

TEST(SmtpSender, LineBreaksInHeaderFieldsRefuseTheSend) {
    // The breaks differ on purpose: CR LF, a lone LF or a lone CR, at the start, in the middle or
    // at the end. The field name is also the wording expected in the log line.
    const std::pair<const char*, void (*)(Smtp_parameters&)> cases[] = {
        {"sender address", [](Smtp_parameters& p) { p.from_adress += "\r\nBcc: x@evil.test"; }},
        {"sender name", [](Smtp_parameters& p) { p.from_name = "Ops\nBcc: x@evil.test"; }},
        {"recipient address", [](Smtp_parameters& p) { p.to_adress += "\n"; }},
        {"subject", [](Smtp_parameters& p) { p.subject = "Hi\r"; }},
        {"copy address", [](Smtp_parameters& p) { p.cc_adress = "a@b.test\nX: y"; }},
        {"copy name", [](Smtp_parameters& p) { p.cc_name = "\nX: y"; }},
    };
    for (const auto& [field, change] : cases) {
        SCOPED_TRACE(field);
        // A new capture for each case, since the records must consist of exactly one warning.
        const test::Log_capture capture;
        // Refused before any connection: a send would say COULDNT_CONNECT.
        auto p = plain_to("smtp://" + test::unserved_tcp_endpoint().substr(6));
        change(p);
        EXPECT_EQ(Smtp_sender().send(p), CURLE_BAD_FUNCTION_ARGUMENT);
        EXPECT_THAT(capture.records(), ElementsAreArray({test::Log_capture::Record{
                                           log::Severity::Warning,
                                           std::string("E-mail not sent: the ") + field + " holds a line break."}}));
    }
}

TEST(SmtpSender, ClosedPortAndPasswordWithoutTls) {
    const test::Log_capture capture;
    auto p = plain_to("smtp://" + test::unserved_tcp_endpoint().substr(6));
    p.user = "ops";
    p.password = "s3cret-Pw";
    p.ssl = 1;
    EXPECT_EQ(Smtp_sender().send(p), CURLE_COULDNT_CONNECT);
    // The warning is expected although the connection fails, so it does not depend on reaching a
    // server.
    EXPECT_TRUE(test::logged(capture, log::Severity::Warning, "E-mail login may be sent without TLS (ssl 1)."));
    for (const auto& text : capture.texts()) EXPECT_THAT(text, Not(HasSubstr("s3cret-Pw")));
}

TEST(SmtpSender, ResultNamesOfTheLinkedLibrary) {
    // Covers a retired code (20), the end marker (100) and values outside the range on both sides
    // (101 and -1), which get the fallback text. The end marker moves when libcurl adds codes, so
    // these rows follow the linked library.
    const std::pair<int, const char*> cases[] = {
        {0, "CURLE_OK"},           {7, "CURLE_COULDNT_CONNECT"},   {20, "CURLE_OBSOLETE20"},
        {60, "CURLE_PEER_FAILED_VERIFICATION"}, {67, "CURLE_LOGIN_DENIED"}, {93, "CURLE_RECURSIVE_API_CALL"},
        {94, "CURLE_AUTH_ERROR"},  {99, "CURLE_UNRECOVERABLE_POLL"}, {100, "CURL_LAST"},
        {101, "big trouble"},      {-1, "big trouble"}};
    for (const auto& [code, name] : cases) EXPECT_EQ(result_name(code), name) << code;
}

} // namespace
} // namespace tavin::ext::curl
