#pragma once
// One PostgreSQL cluster with PostGIS for the whole test program, made in a
// temporary directory on 127.0.0.1 at a free port, started on first use and
// stopped when the program ends.

#include <string>

#include "support/shell.h"

namespace tavin::test {

struct Pg_cluster {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string superuser_password;
    // Why the cluster is not there; empty when it runs.
    std::string failure;

    bool running() const { return failure.empty(); }
    // Runs SQL with psql as the superuser on `database`; unaligned rows,
    // fields joined by '|'.
    Shell_result psql(const std::string& database, const std::string& sql) const;
};

// The program's cluster, started by the first call.
const Pg_cluster& pg_cluster();
// Stops it if it was started.
void stop_pg_cluster();

} // namespace tavin::test
