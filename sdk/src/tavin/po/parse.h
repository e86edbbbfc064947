#pragma once
// po::parse: reads the command line and the configuration file into the
// program options, once, on the main thread, right after the process
// singletons exist.
//
// Two passes: a quiet, tolerant pass fills po::variables() so that the
// extensions can be found and loaded; a strict pass with the extensions'
// option groups added answers the general options ("help", "sdk-version",
// "keygen"), reads the configuration file (command-line values win), warns
// about unrecognised options, sets the thread pool's minimum size and
// installs the standard-output log sink. Parse errors, help, the version
// banner and a generated key pair go to standard output.
//
// The configuration file is "config" (default: the application's settings
// file); when no regular file is there, "config.ini" in the working
// directory is read instead. The file actually read is logged at Info.

#include "tavin/core/text.h"
#include "tavin/po/parse_result.h"

namespace tavin::po {

// The organisation name and the program title head the help text. Returns
// stop with exit code 0 after help, version, key generation and the
// extension listings, stop with exit code 1 after a parse error (printed as
// "Error parsing program options: %s"), else go on.
Parse_result parse(int argc, const char* const argv[], const Text& organisation, const Text& title);

} // namespace tavin::po
