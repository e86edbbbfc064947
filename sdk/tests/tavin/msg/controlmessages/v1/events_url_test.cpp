/*
 * Checks that the events address is the control address with its port raised by one, from port 0
 * up to 65534. A port that is missing, signed, or too large to be raised within 65535 gives an
 * empty string.
 */
#include "tavin/msg/controlmessages/v1/events_url.h"

#include <string>

#include <gtest/gtest.h>

#include "tavin/util/uri_parser.h"

namespace tavin::msg::controlmessages::v1 {
namespace {

TEST(EventsUrl, IsTheControlPortPlusOneOrEmptyWithTheConversionError) {
    struct {
        const char* control;
        const char* events;  // empty: refused
    } cases[] = {
        {"tcp://*:12345", "tcp://*:12346"},
        {"tcp://127.0.0.1:12345", "tcp://127.0.0.1:12346"},
        {"tcp://*:0", "tcp://*:1"},
        {"tcp://*:65534", "tcp://*:65535"},
        {"tcp://*:65535", ""},  // no events port 65536
        {"tcp://*:99999999999", ""},
        {"tcp://localhost", ""},
        {"tcp://*:-1", ""},
        {"tcp://*:+5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        testing::internal::CaptureStdout();
        const auto url = events_url(util::Uri_parser(c.control));
        const auto output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(url, c.events);
        // A message on standard output and an empty result must go together, so success has to
        // stay silent.
        EXPECT_EQ(output.empty(), !url.empty()) << output;
    }
}

} // namespace
} // namespace tavin::msg::controlmessages::v1
