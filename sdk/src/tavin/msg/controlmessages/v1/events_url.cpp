/*
 * Derives the events address by checking the control port digit by digit and adding one, with an
 * empty string as the sign of failure.
 */
#include "tavin/msg/controlmessages/v1/events_url.h"

#include <iostream>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include "tavin/util/uri_parser.h"

namespace tavin::msg::controlmessages::v1 {

namespace {

constexpr unsigned long largest_control_port = 65534;

} // namespace

std::string events_url(const util::Uri_parser& control_address) {
    const std::string port = control_address.port();
    unsigned long value = 0;
    // Five digits suffice for the largest port. "65534" yields 65535, while "65535" and "+80" are
    // refused.
    bool valid = !port.empty() && port.size() <= 5;
    for (char c : port) {
        if (c < '0' || c > '9') {
            valid = false;
            break;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (!valid || value > largest_control_port) {
        // The exception is built only for its text and is not thrown, so callers must check for
        // the empty result.
        std::cout << boost::bad_lexical_cast().what() << std::endl;
        return {};
    }
    return util::make_uri(control_address.scheme(), control_address.host(), static_cast<std::uint32_t>(value + 1));
}

} // namespace tavin::msg::controlmessages::v1
