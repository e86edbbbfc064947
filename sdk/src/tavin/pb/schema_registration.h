#pragma once
// The schema files and extensions that the program registers with the
// protobuf library before main runs, and the start-up self-check that
// finds every one of them by name.
//
// Registration itself is done by the static initialisers of the generated
// code: one per schema file and one per extension, all linked into
// tavin_sdk. The self-check is where a link that dropped generated objects
// shows: a file or an extension missing from the generated pool, or an
// extension that binary parsing would not turn into its payload.

#include <span>
#include <string>
#include <vector>

#include "tavin/core/exception.h"

namespace tavin::pb {

// A schema file, by its path relative to the schema root ("tavin/pb/...").
struct Schema_file {
    const char* name;
    const char* package;
};

// An extension, by its full name (package, declaring message, extension
// name), the full name of the message it extends and its field number.
struct Schema_extension {
    const char* full_name;
    const char* extendee;
    int number;
};

// Every schema file of the program, in the order of its start-up
// registration.
std::span<const Schema_file> schema_files() noexcept;

// Every extension of the program, in the order of its start-up
// registration.
std::span<const Schema_extension> schema_extensions() noexcept;

// One line per schema file or extension that is not registered as listed
// (absent, other package, other extendee or number, or not decoded by
// binary parsing); empty when the registration is complete. Thread-safe.
std::vector<std::string> missing_schema_registrations();

class Schema_registration_exception : public Exception {
public:
    explicit Schema_registration_exception(Text message) : Exception("tavin::pb", std::move(message)) {}
};

// Throws Schema_registration_exception naming what is missing when the
// registration is incomplete. Called once at start-up, before other
// threads run: it swaps the protobuf library's log handler for its
// duration.
void check_schema_registration();

} // namespace tavin::pb
