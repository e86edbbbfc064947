/*
 * Checks SqlQueryModel against a real PostgreSQL server, with psql's own output and known row
 * counts as the reference. SetUp prepares the databases, opens the connection "travelpath" and
 * creates the view; each test then makes its own model and reaches the connection by name. The
 * tests set connection and bind values first and the query text last, because setting the text is
 * what runs the query. Signal spies count what the model reports, so they are attached before the
 * call they watch.
 */
#include "sql_query_model.h"

#include <algorithm>
#include <vector>

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "database.h"
#include "travel_db.h"

namespace tavin::app::qel {
namespace {

// The travel-path layer's SELECT with its four numbers as placeholders.
const QString box_query = "SELECT distinct sourceid, stamp, x, y FROM qel_travelpath WHERE ST_Within(geom, "
                          "ST_SetSRID(ST_MakeBox2D(ST_Point(?, ?), ST_Point(?, ?)), 4326))";

// The map has no entry for the port; SetUp passes it through PGPORT instead.
QVariantMap description(const char* name, const std::string& database, const std::string& user,
                        const std::string& password) {
    return {{"connectionName", name},
            {"type", "QPSQL"},
            {"hostname", QString::fromStdString(test::pg_cluster().host)},
            {"database", QString::fromStdString(database)},
            {"user", QString::fromStdString(user)},
            {"password", QString::fromStdString(password)}};
}

// The model's rows as psql prints them, sorted.
std::vector<std::string> model_rows(SqlQueryModel& model) {
    std::vector<std::string> rows;
    for (int r = 0; r < model.count(); ++r) {
        QStringList fields;
        // Roles start at Qt::UserRole + 1, which is 257, and follow the order of the selected
        // columns: sourceid, stamp, x, y. Joined with '|', a row reads like psql's unaligned
        // output, for example "gps-a|1700000000000000|10|50".
        for (int role = 257; role <= 260; ++role) fields << model.data(model.index(r, 0), role).toString();
        rows.push_back(fields.join('|').toStdString());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Splits at each newline and sorts, so "b\na\n" becomes {"a", "b"}. Text after the last newline is
// dropped. Both sides of the comparison are sorted because the query has no ORDER BY.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(text.substr(start, end - start));
    std::sort(rows.begin(), rows.end());
    return rows;
}

class Sql_query_model : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string failure = test::travel_databases();
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own.
        if (!failure.empty()) GTEST_SKIP() << "PostgreSQL cannot run here: " << failure;
        qputenv("PGPORT", QByteArray::number(test::pg_cluster().port));
        // This object ends with SetUp, yet the tests go on using "travelpath": they find the
        // connection by its name and not through this Database. SetUp runs for each test, so
        // adding the same name again has to succeed.
        Database database;
        ASSERT_TRUE(database.addDatabase(description("travelpath", "db1", "postgres", test::pg_cluster().superuser_password)));
        // The statement can be repeated for each test, since it uses IF NOT EXISTS and CREATE OR
        // REPLACE.
        ASSERT_TRUE(database.exec("travelpath", test::travelpath_view_statement));
    }
};

TEST_F(Sql_query_model, ABoxQueryGivesPsqlsRowsUnderTheColumnRoles) {
    SqlQueryModel model;
    QSignalSpy text_changed(&model, &SqlQueryModel::textChanged);
    QSignalSpy count_changed(&model, &SqlQueryModel::countChanged);
    QSignalSpy errors(&model, &SqlQueryModel::error);
    model.setConnectionName("travelpath");
    model.setBindValues({9.99, 49.99, 10.01, 50.01});
    model.setQueryText(box_query);
    ASSERT_EQ(errors.count(), 0) << errors.value(0).value(0).toString().toStdString();
    EXPECT_EQ(text_changed.count(), 1);
    // The number of count changes is left open: a model may report a reset and a fill separately.
    EXPECT_GE(count_changed.count(), 1);
    EXPECT_EQ(model.queryText(), box_query);

    // The same query with the numbers written in place of the placeholders, run by psql, so the
    // expected rows do not pass through the model or Qt's driver.
    const auto oracle = test::pg_cluster().psql(
        "db1", "SELECT distinct sourceid, stamp, x, y FROM qel_travelpath WHERE ST_Within(geom, "
               "ST_SetSRID(ST_MakeBox2D(ST_Point(9.99, 49.99), ST_Point(10.01, 50.01)), 4326))");
    ASSERT_EQ(oracle.exit_code, 0) << oracle.out;
    const auto expected = lines(oracle.out);
    // Without this check two empty results would compare equal and the test would pass with no
    // rows.
    ASSERT_EQ(expected.size(), 3u) << "the fixture puts three points in the box";
    EXPECT_EQ(model_rows(model), expected);

    const QHash<int, QByteArray> roles{{257, "sourceid"}, {258, "stamp"}, {259, "x"}, {260, "y"}};
    EXPECT_EQ(model.roleNames(), roles);

    // get: one entry per column, the column's value in that row.
    for (int r = 0; r < model.count(); ++r) {
        QObject* row = model.get(r);
        ASSERT_NE(row, nullptr);
        // The model is the parent of the row object and deletes it with itself, so the test must
        // not delete it.
        EXPECT_EQ(row->parent(), &model);
        for (auto role = roles.begin(); role != roles.end(); ++role)
            EXPECT_EQ(row->property(role.value()).toString(), model.data(model.index(r, 0), role.key()).toString())
                << role.value().toStdString();
    }

    // Past the rows: an empty string, not an invalid value.
    for (int past : {model.count(), model.count() + 5}) {
        // With three rows this asks for rows 3 and 8: the first one past the end and one well
        // beyond it.
        const QVariant cell = model.data(model.index(past, 0), 257);
        EXPECT_TRUE(cell.isValid());
        EXPECT_EQ(cell.toString(), "");
    }
}

TEST_F(Sql_query_model, BoundValuesNeverBecomeSql) {
    SqlQueryModel model;
    QSignalSpy errors(&model, &SqlQueryModel::error);
    model.setConnectionName("travelpath");
    // Pasted into the statement, this text would close the ST_Point call and start a DROP TABLE.
    // Bound as a value it cannot be read as a coordinate, so the query fails with one error and
    // the table keeps its five rows.
    model.setBindValues({"0, 0), ST_Point(0, 0)), 4326)); DROP TABLE tvs_basetype; --", 0.0, 1.0, 1.0});
    model.setQueryText(box_query);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(test::pg_cluster().psql("db1", "SELECT count(*) FROM tvs_basetype").out, "5\n");
}

TEST_F(Sql_query_model, AQueryWaitsForItsConnection) {
    SqlQueryModel model;
    QSignalSpy text_changed(&model, &SqlQueryModel::textChanged);
    QSignalSpy count_changed(&model, &SqlQueryModel::countChanged);
    model.setConnectionName("not_added_yet");
    model.setBindValues({9.99, 49.99, 10.01, 50.01});
    model.setQueryText(box_query);
    // A query for an unknown connection is dropped, not stored: there is no signal and queryText()
    // stays empty. That is why the text has to be set again once a known connection is named.
    EXPECT_EQ(text_changed.count(), 0);
    EXPECT_EQ(count_changed.count(), 0);
    EXPECT_EQ(model.queryText(), "");

    model.setConnectionName("travelpath");
    EXPECT_EQ(text_changed.count(), 0) << "setting the connection runs nothing";
    model.setQueryText(box_query);
    EXPECT_EQ(text_changed.count(), 1);
    EXPECT_EQ(model.count(), 3);
}

TEST_F(Sql_query_model, AReadOnlyRoleGetsTheErrorAndAnEmptyResult) {
    Database database;
    ASSERT_TRUE(database.addDatabase(description("reader_path", "db2", "reader", test::reader_password)));
    // The login may select from the tables but not create the view, so qel_travelpath does not
    // exist in db2 and the query below fails on that name.
    EXPECT_FALSE(database.exec("reader_path", test::travelpath_view_statement));

    SqlQueryModel model;
    QSignalSpy text_changed(&model, &SqlQueryModel::textChanged);
    QSignalSpy errors(&model, &SqlQueryModel::error);
    model.setConnectionName("reader_path");
    model.setBindValues({9.99, 49.99, 10.01, 50.01});
    model.setQueryText(box_query);
    // On a known connection even a failing query changes the text, unlike a query whose connection
    // is unknown.
    EXPECT_EQ(text_changed.count(), 1);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains("qel_travelpath")) << errors.at(0).at(0).toString().toStdString();
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.data(model.index(0, 0), 257).toString(), "");
}

// The same model after a failure: the role table of the last good query stays.
TEST_F(Sql_query_model, AFailedQueryKeepsTheRoleTable) {
    SqlQueryModel model;
    model.setConnectionName("travelpath");
    model.setQueryText("SELECT sourceid FROM tvs_basetype");
    ASSERT_EQ(model.count(), 5);
    // Attached after the good query, so the count covers the failing one alone.
    QSignalSpy errors(&model, &SqlQueryModel::error);
    model.setQueryText("SELECT nosuchcolumn FROM tvs_basetype");
    EXPECT_EQ(errors.count(), 1);
    // Rows and roles part ways here: the rows of the first query are gone, but role 257 still maps
    // to sourceid.
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{{257, "sourceid"}}));
    EXPECT_EQ(model.count(), 0);
}

} // namespace
} // namespace tavin::app::qel
