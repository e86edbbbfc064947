/*
 * Tests Database through named Qt SQL connections: addDatabase opens one from a description, and
 * exec runs a statement on it by name. The PostgreSQL cases share one cluster and are skipped when
 * it cannot run; the SQLite cases use files in a temporary directory, with results checked from
 * outside by command-line tools. A QSignalSpy on Database::error tells a reported failure from a
 * silent refusal. Connections sit in Qt's process-wide registry, so the SQLite tests remove theirs
 * by name when done.
 */
#include "database.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "support/shell.h"
#include "support/temp_dir.h"
#include "travel_db.h"

namespace tavin::app::qel {
namespace {

using test::shell;
using test::shell_quote;

// The connection name is fixed, so tests pass "travelpath" to exec whichever database or role they
// chose.
QVariantMap travelpath_description(const std::string& database, const std::string& user, const std::string& password) {
    const auto& c = test::pg_cluster();
    // No port member: the driver's default port comes from the environment
    // the test sets, as the program's would from libpq's.
    return {{"connectionName", "travelpath"},      {"type", "QPSQL"},
            {"hostname", QString::fromStdString(c.host)}, {"database", QString::fromStdString(database)},
            {"user", QString::fromStdString(user)}, {"password", QString::fromStdString(password)}};
}

// Skipping in SetUp keeps the test body from running, so the tests below can assume that the
// databases exist and the server answers.
class Database_pg : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string failure = test::travel_databases();
        if (!failure.empty()) GTEST_SKIP() << "PostgreSQL cannot run here: " << failure;
        // The cluster's port is picked at run time, so the variable has to be set before a test
        // opens its connection.
        qputenv("PGPORT", QByteArray::number(test::pg_cluster().port));
    }
};

TEST_F(Database_pg, OpensTheTravelPathDatabaseAndRunsTheViewStatementVerbatim) {
    Database database;
    QSignalSpy errors(&database, &Database::error);
    ASSERT_TRUE(database.addDatabase(travelpath_description("db1", "postgres", test::pg_cluster().superuser_password)));
    // value() gives a default item for a missing index, so the failure text can be built even when
    // no error was signalled.
    ASSERT_TRUE(database.exec("travelpath", test::travelpath_view_statement)) << errors.value(0).value(0).toString().toStdString();
    EXPECT_EQ(errors.count(), 0);
    // Read through a separate psql session, so the view has to be visible outside the connection
    // that made it.
    const auto view = test::pg_cluster().psql("db1", "SELECT count(*) FROM qel_travelpath");
    EXPECT_EQ(view.out, "5\n");
    const auto postgis = test::pg_cluster().psql("db1", "SELECT extname FROM pg_extension WHERE extname = 'postgis'");
    EXPECT_EQ(postgis.out, "postgis\n");
}

TEST_F(Database_pg, AFailedOpenNamesTheDatabaseAndTheDriversReason) {
    struct Case {
        const char* what;
        std::string database, user, password;
    };
    const std::string good = test::pg_cluster().superuser_password;
    for (const Case& c : {Case{"no such database", "nosuchdb", "postgres", good},
                          Case{"wrong password", "db1", "postgres", "not-the-password"}}) {
        SCOPED_TRACE(c.what);
        Database database;
        QSignalSpy errors(&database, &Database::error);
        EXPECT_FALSE(database.addDatabase(travelpath_description(c.database, c.user, c.password)));
        ASSERT_EQ(errors.count(), 1);
        const QString message = errors.at(0).at(0).toString();
        // For the first case this is "Error for database nosuchdb :". The message must be longer
        // than that, which shows that a reason was added.
        const QString head = "Error for database " + QString::fromStdString(c.database) + " :";
        EXPECT_TRUE(message.startsWith(head)) << message.toStdString();
        EXPECT_GT(message.size(), head.size()) << "the driver's text follows the colon";
        EXPECT_FALSE(message.contains(QString::fromStdString(good))) << "no password in the message";
    }
}

TEST_F(Database_pg, ARoleWithoutRightsToCreateTheExtensionGetsTheError) {
    Database database;
    QSignalSpy errors(&database, &Database::error);
    // Opening must succeed for this role, so the single error counted below belongs to exec.
    ASSERT_TRUE(database.addDatabase(travelpath_description("db2", "reader", test::reader_password)));
    EXPECT_FALSE(database.exec("travelpath", test::travelpath_view_statement));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains("permission denied")) << errors.at(0).at(0).toString().toStdString();
    // Asked as the superuser, so the zero means that the view does not exist, not that the reader
    // cannot see it.
    EXPECT_EQ(test::pg_cluster().psql("db2", "SELECT count(*) FROM pg_views WHERE viewname = 'qel_travelpath'").out, "0\n");
}

class Database_sqlite : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is made with the sqlite3 tool rather than through Database, so the setup does
        // not depend on the code under test. A fatal failure here also keeps the test body from
        // running.
        ASSERT_EQ(shell("sqlite3 " + shell_quote(file_.string()) + " 'CREATE TABLE t (v text)'").exit_code, 0);
    }
    // Gives one line per row, so a single row reads "taken\n" and an empty table reads "".
    std::string rows() const { return shell("sqlite3 " + shell_quote(file_.string()) + " 'SELECT v FROM t'").out; }

    test::Temp_dir dir_;
    // Built from dir_, which must stay declared first; it is also destroyed after this path.
    std::filesystem::path file_ = dir_ / "store.sqlite";
};

TEST_F(Database_sqlite, AReadonlyConnectionRefusesAnInsertAWritableOneTakesIt) {
    Database database;
    QSignalSpy errors(&database, &Database::error);
    const QString path = QString::fromStdString(file_.string());
    ASSERT_TRUE(database.addDatabase(QVariantMap{{"connectionName", "ro"}, {"type", "QSQLITE"}, {"path", path}, {"readonly", true}}));
    EXPECT_FALSE(database.exec("ro", "INSERT INTO t VALUES ('refused')"));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains("readonly")) << errors.at(0).at(0).toString().toStdString();

    ASSERT_TRUE(database.addDatabase(QVariantMap{{"connectionName", "rw"}, {"type", "QSQLITE"}, {"path", path}, {"readonly", false}}));
    EXPECT_TRUE(database.exec("rw", "INSERT INTO t VALUES ('taken')"));
    // Only the second insert is present, so the refused one left nothing in the file.
    EXPECT_EQ(rows(), "taken\n");
    QSqlDatabase::removeDatabase("ro");
    QSqlDatabase::removeDatabase("rw");
}

TEST_F(Database_sqlite, DescriptionsWithoutNameOrTypeAndUnknownConnectionsAreRefusedSilently) {
    Database database;
    QSignalSpy errors(&database, &Database::error);
    const QString path = QString::fromStdString(file_.string());
    EXPECT_FALSE(database.addDatabase(QVariantMap{{"type", "QSQLITE"}, {"path", path}}));
    EXPECT_FALSE(database.addDatabase(QVariantMap{{"connectionName", "untyped"}, {"path", path}}));
    // The refusal must come before a connection is registered under the name, or a half-described
    // one would stay behind.
    EXPECT_FALSE(QSqlDatabase::contains("untyped"));
    EXPECT_FALSE(database.exec("nosuchconnection", "SELECT 1"));
    // The spy covers all three refusals, so callers learn of them only from the false results.
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(Database_sqlite, AddingTheSameNameTwiceKeepsOneConnectionOfTheSecondDescription) {
    Database database;
    const auto second = dir_ / "second.sqlite";
    ASSERT_TRUE(database.addDatabase(QVariantMap{{"connectionName", "twice"}, {"type", "QSQLITE"},
                                                 {"path", QString::fromStdString(file_.string())}}));
    ASSERT_TRUE(database.addDatabase(QVariantMap{{"connectionName", "twice"}, {"type", "QSQLITE"},
                                                 {"path", QString::fromStdString(second.string())}}));
    EXPECT_EQ(QSqlDatabase::connectionNames().count("twice"), 1);
    // Passing false fetches the connection without opening it, so the check does not alter its
    // state.
    EXPECT_EQ(QSqlDatabase::database("twice", false).databaseName().toStdString(), second.string());
    EXPECT_TRUE(database.exec("twice", "CREATE TABLE only_in_second (v text)"));
    // The first file's table is still empty and, with the next check, the new table is shown to
    // have gone to the second file only.
    EXPECT_EQ(rows(), "");
    EXPECT_EQ(shell("sqlite3 " + shell_quote(second.string()) + " .tables").out, "only_in_second\n");
    QSqlDatabase::removeDatabase("twice");
}

// Needs no prepared file, because SQLite creates the database itself.
TEST(Database_description, AQmlObjectsPropertiesDescribeTheConnection) {
    test::Temp_dir dir;
    // QObject declares none of the names set below, so they become dynamic properties, and
    // addDatabase has to find those too.
    QObject props;
    props.setProperty("connectionName", "from_object");
    props.setProperty("type", "QSQLITE");
    props.setProperty("path", QString::fromStdString((dir / "object.sqlite").string()));
    Database database;
    // The variant carries a plain pointer, so props must outlive the call.
    ASSERT_TRUE(database.addDatabase(QVariant::fromValue(&props)));
    EXPECT_TRUE(database.exec("from_object", "CREATE TABLE t (v text)"));
    // Checked after a table was created, since SQLite may put off writing a new file until the
    // first change.
    EXPECT_TRUE(std::filesystem::exists(dir / "object.sqlite"));
    QSqlDatabase::removeDatabase("from_object");
}

} // namespace
} // namespace tavin::app::qel
