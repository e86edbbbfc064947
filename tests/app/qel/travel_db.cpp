/*
 * Builds the two test databases and holds the statement that creates the travel-path view.
 * travel_databases() is the way in: its first call runs prepare(), which sends a fixed list of
 * statements through psql, and later calls return the stored outcome. The view is not created
 * here; the tests execute its statement themselves, so that they can also see it refused. Errors
 * travel as text, with an empty string for success.
 */
#include "travel_db.h"

namespace tavin::test {

// The inner query pairs each message with its stamps, and the outer one joins them to the
// positions by message id, not by coordinates id. A message with two positions and two stamps
// would therefore give four rows; the test data has one of each per message. Position 13, for
// instance, belongs to message 3 and so appears as gps-b at 10.0025, 50.0005 with stamp
// 1700000002500000. The points get the same SRID as the box in the tests' query, as ST_Within
// needs both to match.
const char* const travelpath_view_statement =
    "CREATE EXTENSION IF NOT EXISTS postgis;\n"
    "CREATE OR REPLACE VIEW qel_travelpath AS \n"
    " WITH times AS (\n"
    "         SELECT tvs_basetype_coordinates_coordinate_time.tvs_basetype_coordinates_id,\n"
    "            tvs_basetype_coordinates_coordinate_time.stamp,\n"
    "            tvs_basetype_1._id AS tvs_basetype_id\n"
    "           FROM tvs_basetype_coordinates tvs_basetype_coordinates_1\n"
    "             JOIN tvs_basetype tvs_basetype_1 ON tvs_basetype_coordinates_1.tvs_basetype_id = tvs_basetype_1._id\n"
    "             JOIN tvs_basetype_coordinates_coordinate_time ON tvs_basetype_coordinates_1._id = "
    "tvs_basetype_coordinates_coordinate_time.tvs_basetype_coordinates_id\n"
    "        )\n"
    " SELECT DISTINCT st_setsrid(st_point(tvs_basetype_coordinates_coordinate_geographic.x, "
    "tvs_basetype_coordinates_coordinate_geographic.y), 4326) AS geom,\n"
    "    times.tvs_basetype_id AS id,\n"
    "    tvs_basetype_coordinates_coordinate_geographic.tvs_basetype_coordinates_id,\n"
    "    tvs_basetype_coordinates_coordinate_geographic.y,\n"
    "    tvs_basetype_coordinates_coordinate_geographic.x,\n"
    "    tvs_basetype_coordinates_coordinate_geographic.z,\n"
    "    tvs_basetype_coordinates_coordinate_geographic.roll,\n"
    "    tvs_basetype_coordinates_coordinate_geographic.pitch,\n"
    "    tvs_basetype_coordinates_coordinate_geographic.yaw,\n"
    "    tvs_basetype_coordinates_coordinate_geographic.heading,\n"
    "    tvs_basetype.sourceid,\n"
    "    times.stamp\n"
    "   FROM tvs_basetype_coordinates_coordinate_geographic\n"
    "     JOIN tvs_basetype_coordinates ON tvs_basetype_coordinates._id = "
    "tvs_basetype_coordinates_coordinate_geographic.tvs_basetype_coordinates_id\n"
    "     JOIN tvs_basetype ON tvs_basetype_coordinates.tvs_basetype_id = tvs_basetype._id\n"
    "     JOIN times ON tvs_basetype._id = times.tvs_basetype_id;";

namespace {

// Five positions: three inside the box the tests ask for
// (9.99 49.99 .. 10.01 50.01), one on another continent, one just outside.
const char* const tables = R"sql(
CREATE TABLE tvs_basetype (_id bigint PRIMARY KEY, sourceid text);
CREATE TABLE tvs_basetype_coordinates (_id bigint PRIMARY KEY, tvs_basetype_id bigint);
CREATE TABLE tvs_basetype_coordinates_coordinate_time (tvs_basetype_coordinates_id bigint, stamp bigint);
CREATE TABLE tvs_basetype_coordinates_coordinate_geographic (tvs_basetype_coordinates_id bigint,
  x double precision, y double precision, z double precision, roll double precision,
  pitch double precision, yaw double precision, heading double precision);
INSERT INTO tvs_basetype VALUES (1, 'gps-a'), (2, 'gps-a'), (3, 'gps-b'), (4, 'gps-b'), (5, 'gps-c');
INSERT INTO tvs_basetype_coordinates VALUES (11, 1), (12, 2), (13, 3), (14, 4), (15, 5);
INSERT INTO tvs_basetype_coordinates_coordinate_time VALUES
  (11, 1700000000000000), (12, 1700000001000000), (13, 1700000002500000), (14, 1700000003000000),
  (15, 1700000004000000);
INSERT INTO tvs_basetype_coordinates_coordinate_geographic VALUES
  (11, 10.0, 50.0, 100, 0, 0, 0, 90), (12, 10.001, 50.001, 101, 0, 0, 0, 91),
  (13, 10.0025, 50.0005, 102, 0, 0, 0, 92), (14, -70.5, -33.4, 500, 0, 0, 0, 0),
  (15, 10.02, 50.0, 103, 0, 0, 0, 93);
)sql";

// Runs the list from top to bottom and stops at the first failure. The order matters: the
// databases must exist before tables are created in them, and the role before db2 grants it
// SELECT. The grant covers the tables that exist at that moment, so it follows their creation in
// the same text.
std::string prepare() {
    const Pg_cluster& c = pg_cluster();
    // Without a cluster the reason it gives is passed on, and no statement is tried.
    if (!c.running()) return c.failure;
    // CREATE DATABASE refuses to run in the block psql makes of several
    // statements: one call each.
    for (const auto& [db, sql] : {std::pair<std::string, std::string>{"postgres", "CREATE ROLE reader LOGIN PASSWORD '" +
                                                                                      reader_password + "'"},
                                  {"postgres", "CREATE DATABASE db1"},
                                  {"postgres", "CREATE DATABASE db2"},
                                  {"db1", tables},
                                  {"db2", std::string(tables) + "GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader;"}}) {
        const auto result = c.psql(db, sql);
        // The message names the database and carries psql's output, as in "setting up db2 failed:
        // ...".
        if (result.exit_code != 0) return "setting up " + db + " failed: " + result.out;
    }
    return {};
}

} // namespace

std::string travel_databases() {
    // A local static is initialised once per process, even with several threads calling. A second
    // run of prepare() would fail, because CREATE ROLE and CREATE DATABASE refuse names that
    // already exist. A failure is kept too: later callers get the same reason without a new
    // attempt.
    static const std::string failure = prepare();
    return failure;
}

} // namespace tavin::test
