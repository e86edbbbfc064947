#pragma once
// The JSON form of protobuf messages, used by discovery datagrams, message
// dumps of the user interface and texts sent into pipelines. It is a wire
// format that every peer writes and reads alike:
// - a message is an object with one member per present field, in field
//   number order; a normal field is keyed by its declared name, an
//   extension by its full name ("tavin.pb.container.v1.commands.PTZ.ptzCommand");
// - repeated fields are arrays (an empty one is left out), nested messages
//   objects, enumerations numbers (read from numbers or exact names),
//   64-bit integers numbers (uint64 written as its signed bit pattern),
//   bytes base64 text with padding;
// - output is one line with ", " and ": " separators; reals carry up to 17
//   significant digits and always a point or an exponent.
// It is not the JSON mapping the protobuf project publishes; do not mix
// the two.
//
// Every function is thread-safe for distinct messages; a message must not
// change while it is converted. A failure prints one line on standard
// output and is reported by the result.

#include <cstdint>
#include <string>

namespace google::protobuf {
class Message;
}

namespace tavin::pb {

// Conversion directions, as flags.
inline constexpr std::uint64_t PB_TO_JSON = 1;
inline constexpr std::uint64_t JSON_TO_PB = 2;

// The JSON text of a message, or the empty string when the conversion
// failed (after the line that to_json prints).
std::string to_json_string(const google::protobuf::Message& message);

// Replaces json with the JSON text of the message and returns true; on
// failure prints "exception:" and the error to standard output and returns
// false, leaving json as it was. Required fields are not checked.
bool to_json(const google::protobuf::Message& message, std::string& json);

// Merges the JSON text into the message: set fields are overwritten,
// repeated fields appended to, nested messages merged into. On failure
// prints the error to standard output and returns false; the members
// before the failing one stay applied, so callers discard the message.
// Required fields are not checked.
bool from_json(const std::string& json, google::protobuf::Message& message);

// True when every direction in the set is supported (both are).
bool json_conversion_supported(std::uint64_t directions) noexcept;

} // namespace tavin::pb
