#pragma once
// Prints a projection model setup as indented text, one member per line,
// so that tests compare whole setups and show what differs. A node that
// several holders share is printed in full the first time and as
// "<kind> <uid> (again)" after that; uids print in their usual hex form.

#include <string>

namespace tavin::prj::model {
struct Setup;
}

namespace tavin::test {

std::string setup_text(const prj::model::Setup& setup);

} // namespace tavin::test
