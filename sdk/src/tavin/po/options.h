#pragma once
// The process-wide program-option registry and value map.
//
// Every subsystem registers its option groups into options() during static
// initialisation:
//
//   namespace {
//   bool register_options() {
//       auto group = po::make_options_description("Services");
//       group.add_options()("v2-server", ...);
//       po::options().add(group);
//       return true;
//   }
//   const bool registered = register_options();
//   }
//
// po::parse fills variables() once at start-up (main thread); afterwards
// subsystems only read it. Neither is locked.
//
// Options of type boost::filesystem::path take their whole token as the
// path (see path_value.h, included here so that every translation unit
// that declares such an option sees the same conversion).

#include <string>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include "tavin/po/path_value.h"

namespace tavin::po {

// The registry: empty caption, line length 80, minimum description length 40.
boost::program_options::options_description& options();

// The values of the first (quiet) parsing pass.
boost::program_options::variables_map& variables();

// A group with the registry's layout: line length 80, minimum description
// length 40.
boost::program_options::options_description make_options_description(const std::string& caption);

} // namespace tavin::po
