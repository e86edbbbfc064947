#pragma once
// util::Zmq_uri_validator: whether a parsed URI can name a ZeroMQ endpoint
// ("tcp://*:5556", "tcp://127.0.0.1:12345"): scheme, host, authority and
// port present; path, query and fragment empty. Used by the address
// options (through util::Valid_wrapper) and wherever an address from a
// catalogue is about to be connected.

#include "tavin/core/text.h"

namespace tavin::util {

class Uri_parser;

struct Zmq_uri_validator {
    // Checks in the order above and stops at the first failure, writing its
    // message with the URI text filled in and answering false:
    //   Scheme cannot be empty "%s".      Host cannot be empty "%s".
    //   Authority cannot be empty "%s".   Port cannot be empty "%s".
    //   Path, query and fragment must be empty "%s".
    // On success leaves the message alone.
    bool validate(const Uri_parser& uri, Text& message) const;
};

} // namespace tavin::util
