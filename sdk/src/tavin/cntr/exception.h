#pragma once
// Exceptions of the SDK's container utilities, all under the namespace text
// "tavin::cntr".

#include <string>

#include "tavin/core/exception.h"

namespace tavin::cntr {

// Thrown when a key is inserted into an SDK map that already holds it; the
// map is left as it was.
class Map_insertion_failure : public Exception {
public:
    Map_insertion_failure() : Exception("tavin::cntr", Text::format("Map insertion failed.")) {}
};

// A leaf text of a description tree that is no generic value; carries the
// whole text (empty for a node with children).
class Generic_value_parse_error : public Exception {
public:
    explicit Generic_value_parse_error(const std::string& text)
        : Exception("tavin::cntr", format(Text::format("Generic value error: String cannot be parsed: '%s'"), text)) {}
};

// Two leaves whose kinds cannot be compared, or a text that must be a number
// and is not one; requested text first.
class Generic_matcher_cannot_match : public Exception {
public:
    Generic_matcher_cannot_match(const std::string& requested, const std::string& offered)
        : Exception("tavin::cntr",
                    format(Text::format("Generic matcher error: Cannot match '%s' with '%s'"), requested, offered)) {}
};

// A requested leaf that is a wildcard, "[*]" or "{*}".
class Generic_matcher_sink_must_not_use_wildcard : public Exception {
public:
    explicit Generic_matcher_sink_must_not_use_wildcard(const std::string& requested)
        : Exception("tavin::cntr",
                    format(Text::format("Generic matcher error: Requester must not use wildcard: '%s'"), requested)) {}
};

} // namespace tavin::cntr
