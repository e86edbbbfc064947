#pragma once
// The travel-path databases of the SQL tests, on the program's cluster:
// "db1" holds the four tables of recorded base-type messages with known
// rows; "db2" holds them without PostGIS, and the login "reader" may only
// read its tables.

#include <string>

#include "pg_cluster.h"

namespace tavin::test {

inline const std::string reader_password = "reader-pw";

// The program's own view statement, verbatim.
extern const char* const travelpath_view_statement;

// Empty when the databases are ready, else why not.
std::string travel_databases();

} // namespace tavin::test
