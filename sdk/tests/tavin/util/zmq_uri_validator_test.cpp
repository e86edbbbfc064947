/*
 * Checks the validator's verdict and message for a table of addresses, then has ZeroMQ's Python
 * binding bind an address that the validator accepts.
 */
#include "tavin/util/zmq_uri_validator.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tavin/util/uri_parser.h"
#include "support/network_namespace.h"

namespace tavin::util {
namespace {

// The order of the checks shows where several parts are wrong: "tcp:5556" has no host, no port and
// the path "5556", and the missing host is what gets named.
TEST(ZmqUriValidator, NamesTheFirstMissingOrSurplusPartWithTheWholeUri) {
    struct {
        const char* uri;
        const char* message;  // empty: valid
    } cases[] = {
        {"tcp://*:5556", ""},
        {"tcp://127.0.0.1:12345", ""},
        {"//host:1", "Scheme cannot be empty \"//host:1\"."},
        {"tcp://:5556", "Host cannot be empty \"tcp://:5556\"."},
        {"tcp:5556", "Host cannot be empty \"tcp:5556\"."},
        {"tcp://localhost", "Port cannot be empty \"tcp://localhost\"."},
        {"tcp://*:12345/x", "Path, query and fragment must be empty \"tcp://*:12345/x\"."},
        {"tcp://*:12345?a=b", "Path, query and fragment must be empty \"tcp://*:12345?a=b\"."},
        {"tcp://*:12345#f", "Path, query and fragment must be empty \"tcp://*:12345#f\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        // The starting text proves that a valid URI leaves the message alone; an empty one could
        // not be told from a cleared one.
        Text message("untouched");
        const bool valid = Zmq_uri_validator().validate(Uri_parser(c.uri), message);
        EXPECT_EQ(valid, std::string(c.message).empty());
        EXPECT_EQ(message.text, valid ? std::string("untouched") : std::string(c.message));
    }
}

// Binds all interfaces: only inside a network namespace of its own, where
// every port is free.
TEST(ZmqUriValidator, AValidWildcardAddressBindsInPyzmq) {
    TAVIN_IN_NETWORK_NAMESPACE();
    const std::string uri = "tcp://*:12345";
    Text message;
    ASSERT_TRUE(Zmq_uri_validator().validate(Uri_parser(uri), message));
    // The double quotes keep the shell from expanding the "*", and the single quotes inside make
    // the URI a Python string. A failed import or bind raises an exception, which makes the exit
    // status nonzero.
    const std::string command = "/usr/bin/python3 -c \"import zmq; s = zmq.Context().socket(zmq.PULL); "
                                "s.setsockopt(zmq.LINGER, 0); s.bind('" + uri + "'); s.close()\"";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

} // namespace
} // namespace tavin::util
