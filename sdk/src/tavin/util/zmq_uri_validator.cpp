/*
 * Tests the parts of a parsed URI in a fixed order and keeps the format string of the first rule
 * broken. That string doubles as the verdict: while it is null the URI passes and the caller's
 * message stays untouched.
 */
#include "tavin/util/zmq_uri_validator.h"

#include "tavin/util/uri_parser.h"

namespace tavin::util {

bool Zmq_uri_validator::validate(const Uri_parser& uri, Text& message) const {
    const char* failure = nullptr;
    if (uri.scheme().empty())
        failure = "Scheme cannot be empty \"%s\".";
    else if (uri.host().empty())
        failure = "Host cannot be empty \"%s\".";
    else if (uri.authority().empty())
        failure = "Authority cannot be empty \"%s\".";
    else if (uri.port().empty())
        failure = "Port cannot be empty \"%s\".";
    else if (!uri.path().empty() || !uri.query().empty() || !uri.fragment().empty())
        failure = "Path, query and fragment must be empty \"%s\".";
    if (failure == nullptr) return true;
    message = format(Text::format(failure), uri.text());
    return false;
}

} // namespace tavin::util
