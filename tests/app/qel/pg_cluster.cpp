/*
 * Keeps one PostgreSQL server per process in a function-local State, started by the first
 * pg_cluster() call and shut down by stop_pg_cluster(). Starting makes a temporary directory, runs
 * initdb in it and then tries to bring the server up on a free port. Problems are recorded in
 * failure rather than thrown, so callers check that before they use the port or psql.
 */
#include "pg_cluster.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "support/free_port.h"
#include "support/temp_dir.h"

namespace tavin::test {

namespace {

const std::string bin = "/usr/lib/postgresql/15/bin/";

struct State {
    Pg_cluster cluster;
    std::unique_ptr<Temp_dir> dir;
    std::string as_owner; // prefix running a command as the cluster's owner
    bool started = false;
};

State& state() {
    static State s;
    return s;
}

// Dereferences dir, so it may be called only after start() has made the directory and before
// stop_pg_cluster() resets it.
std::string data_dir() { return (state().dir->path() / "data").string(); }

// initdb refuses root: as root the cluster belongs to "postgres".
bool prepare_owner(State& s) {
    // For other users as_owner stays empty and the commands run directly.
    if (::geteuid() != 0) return true;
    const passwd* owner = ::getpwnam("postgres");
    if (owner == nullptr) return false;
    if (::chown(s.dir->path().c_str(), owner->pw_uid, owner->pw_gid) != 0) return false;
    s.as_owner = "runuser -u postgres -- ";
    return true;
}

void start(State& s) {
    Pg_cluster& c = s.cluster;
    if (!std::filesystem::exists(bin + "initdb")) {
        c.failure = "PostgreSQL 15 is not installed (" + bin + "initdb)";
        return;
    }
    s.dir = std::make_unique<Temp_dir>();
    if (!prepare_owner(s)) {
        c.failure = "no user \"postgres\" to own the cluster";
        return;
    }
    c.superuser_password = "pw-" + std::to_string(::getpid());
    const auto pwfile = s.dir->path() / "pwfile";
    // The temporary stream closes at the end of this statement, so the password is on file before
    // initdb reads it.
    std::ofstream(pwfile) << c.superuser_password << "\n";
    // The file was just created by root, but initdb runs as "postgres" and must be able to read
    // it.
    if (::geteuid() == 0) {
        const passwd* owner = ::getpwnam("postgres");
        if (::chown(pwfile.c_str(), owner->pw_uid, owner->pw_gid) != 0) {
            c.failure = "cannot hand over the password file";
            return;
        }
    }
    // Connections over TCP need the password, while those over the Unix socket do not. Syncing is
    // skipped because the data is thrown away.
    const auto init = shell(s.as_owner + bin + "initdb --no-sync -E UTF8 --locale=C -U postgres --auth-local=trust " +
                            "--auth-host=scram-sha-256 --pwfile=" + shell_quote(pwfile.string()) + " -D " +
                            shell_quote(data_dir()) + " >" + shell_quote((s.dir->path() / "initdb.log").string()) +
                            " 2>&1");
    if (init.exit_code != 0) {
        c.failure = "initdb failed (exit " + std::to_string(init.exit_code) + ")";
        return;
    }
    // A free port can be taken by another test before the server binds it:
    // a few tries, each waited on by pg_ctl with a deadline.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt takes a new port; with 30 seconds apiece, three failures can last about 90
        // seconds.
        c.port = free_tcp_port();
        const std::string options = "-p " + std::to_string(c.port) + " -k " + shell_quote(s.dir->path().string()) +
                                    " -c listen_addresses=127.0.0.1 -c fsync=off";
        const auto started =
            shell(s.as_owner + bin + "pg_ctl -w -t 30 -D " + shell_quote(data_dir()) + " -l " +
                  shell_quote((s.dir->path() / "server.log").string()) + " -o " + shell_quote(options) +
                  " start >/dev/null 2>&1");
        if (started.exit_code == 0) {
            s.started = true;
            // Clears the text of an earlier failed attempt, which would otherwise make running()
            // false.
            c.failure.clear();
            return;
        }
        c.failure = "pg_ctl start failed on port " + std::to_string(c.port);
    }
}

} // namespace

// Goes over TCP, hence PGPASSWORD. ON_ERROR_STOP turns an SQL error into a nonzero exit code, and
// error text lands in the same output as the rows.
Shell_result Pg_cluster::psql(const std::string& database, const std::string& sql) const {
    return shell("PGPASSWORD=" + shell_quote(superuser_password) + " /usr/bin/psql -X -q -At -F '|' -v ON_ERROR_STOP=1 -h " +
                 host + " -p " + std::to_string(port) + " -U postgres -d " + shell_quote(database) + " -c " +
                 shell_quote(sql) + " 2>&1");
}

const Pg_cluster& pg_cluster() {
    State& s = state();
    // A failed start is not retried, because failure stays set. After a successful start and a
    // stop both conditions hold again, so another call would start a new cluster.
    if (!s.dir && s.cluster.failure.empty()) start(s);
    return s.cluster;
}

void stop_pg_cluster() {
    State& s = state();
    if (s.started) {
        // The server must stop before its directory is removed below. Immediate mode skips the
        // orderly shutdown, which is acceptable for data about to be deleted.
        shell(s.as_owner + bin + "pg_ctl -w -t 30 -m immediate -D " + shell_quote(data_dir()) + " stop >/dev/null 2>&1");
        s.started = false;
    }
    s.dir.reset();
}

} // namespace tavin::test
