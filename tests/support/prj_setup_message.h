#pragma once
// The protobuf form of a projection model setup, the inverse of the
// model's conversion from a message, for tests that serve a setup made
// from a PTO file the way a system serves it (JSON in a data content).
// Photometric nodes are left out: the display tests do not need them.

#include <string>

namespace tavin::pb::projection {
class Setup;
}
namespace tavin::prj::model {
struct Setup;
}

namespace tavin::test {

pb::projection::Setup setup_message(const prj::model::Setup& setup);

// The JSON text of the PTO file's setup, every camera showing `source`
// (none: the cameras have no stream). Empty when the file does not import.
std::string pto_setup_json(const std::string& pto_path, const std::string& source = "");

} // namespace tavin::test
