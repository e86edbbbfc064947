// A QML delegate reads the model's columns by name, as the map's dots do.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "database.h"
#include "sql_query_model.h"
#include "travel_db.h"

namespace tavin::app::qel {
namespace {

// Each delegate turns one row into text when it is created, and onObjectAdded pushes that text
// into dots. So dots shows both that the column names resolve as roles and in which order the rows
// arrive, while first tests get() apart from the delegates.
TEST(Sql_query_model_in_qml, DelegatesReadColumnsByRoleNameAndGetGivesTheRow) {
    const std::string failure = test::travel_databases();
    if (!failure.empty()) GTEST_SKIP() << "PostgreSQL cannot run here: " << failure;
    // The connection description in run() names no port, so libpq takes it from PGPORT. It has to
    // be set before run() opens the connection.
    qputenv("PGPORT", QByteArray::number(test::pg_cluster().port));
    // Both types must be registered before setData, because the import of Tavin 1.0 is resolved
    // when the QML text is compiled.
    qmlRegisterType<Database>("Tavin", 1, 0, "Database");
    qmlRegisterType<SqlQueryModel>("Tavin", 1, 0, "SqlQueryModel");

    QQmlEngine engine;
    QQmlComponent component(&engine);
    // In run() the query is assigned last: that assignment runs the statement, with the connection
    // name and bind values set before it.
    component.setData(R"qml(
import QtQml 2.15
import QtQml.Models 2.15
import Tavin 1.0
QtObject {
    property string password
    property string viewStatement
    property var dots: []
    property var first
    property Database database: Database {}
    property SqlQueryModel sqlModel: SqlQueryModel {}
    property Instantiator delegates: Instantiator {
        model: sqlModel
        delegate: QtObject { property string text: sourceid + "@" + stamp + ":" + x + "," + y }
        onObjectAdded: dots.push(object.text)
    }
    function run() {
        if (!database.addDatabase({ connectionName: "qml_path", type: "QPSQL", hostname: "127.0.0.1",
                                    database: "db1", user: "postgres", password: password }))
            return false
        if (!database.exec("qml_path", viewStatement))
            return false
        sqlModel.connectionName = "qml_path"
        sqlModel.bindValues = [9.99, 49.99, 10.01, 50.01]
        sqlModel.query = "SELECT distinct sourceid, stamp, x, y FROM qel_travelpath WHERE ST_Within(geom, " +
                      "ST_SetSRID(ST_MakeBox2D(ST_Point(?, ?), ST_Point(?, ?)), 4326)) ORDER BY stamp"
        first = sqlModel.get(0)
        return true
    }
}
)qml",
                      QUrl::fromLocalFile("/roles.qml"));
    // create() gives null when the QML has errors, and errorString() then says why. The caller
    // owns the object, hence the unique_ptr.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // run() reads these two properties, so they are filled in before it is invoked.
    root->setProperty("password", QString::fromStdString(test::pg_cluster().superuser_password));
    root->setProperty("viewStatement", QString::fromUtf8(test::travelpath_view_statement));
    QVariant ran;
    // The result of invokeMethod only tells that the call was made. Whether addDatabase and exec
    // succeeded comes back in ran.
    ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "run", Q_RETURN_ARG(QVariant, ran)));
    ASSERT_TRUE(ran.toBool());

    // ORDER BY stamp fixes the order. The stamps lie below 2^53, so a JavaScript number holds them
    // exactly, and 10.0 is written as 10.
    EXPECT_EQ(root->property("dots").toStringList(),
              (QStringList{"gps-a@1700000000000000:10,50", "gps-a@1700000001000000:10.001,50.001",
                           "gps-b@1700000002500000:10.0025,50.0005"}));
    auto* row = root->property("first").value<QObject*>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("sourceid").toString(), "gps-a");
    EXPECT_EQ(row->property("stamp").toLongLong(), 1700000000000000LL);
    EXPECT_DOUBLE_EQ(row->property("y").toDouble(), 50.0);
}

} // namespace
} // namespace tavin::app::qel
