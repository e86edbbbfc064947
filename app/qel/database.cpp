/*
 * Builds named connections in Qt's process-wide registry from a description given by QML, and runs
 * statements on them by name. The object keeps no connection itself, so any instance can use what
 * another one opened. Failures to open or execute are emitted as error and also returned as false.
 */
#include "database.h"

#include <optional>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>

namespace tavin::app::qel {

namespace {

// A member of the description, from a QML object's property or a
// JavaScript object's key; nothing when absent.
std::optional<QVariant> member(const QVariant& props, const char* name) {
    // For a QML object an absent property reads as an invalid QVariant, which is how absence is
    // recognised; for a map the key lookup decides.
    if (auto* object = props.value<QObject*>()) {
        QVariant value = object->property(name);
        if (value.isValid()) return value;
        return std::nullopt;
    }
    const QVariantMap map = props.toMap();
    const auto found = map.constFind(QString::fromLatin1(name));
    if (found == map.constEnd()) return std::nullopt;
    return *found;
}

} // namespace

Database::Database(QObject* parent) : QObject(parent) {}

bool Database::addDatabase(const QVariant& props) {
    const auto name = member(props, "connectionName");
    // Name and type are checked before anything is removed, so an incomplete description leaves an
    // existing connection untouched. It returns false without emitting error.
    if (!name) return false;
    const auto type = member(props, "type");
    if (!type) return false;
    const QString connection = name->toString();
    // Removed first so the registry keeps one connection of that name.
    if (QSqlDatabase::contains(connection)) QSqlDatabase::removeDatabase(connection);
    QSqlDatabase db = QSqlDatabase::addDatabase(type->toString(), connection);
    const QString driver = type->toString();
    // Settings take effect only when made before open. A driver other than the two named here
    // opens with its defaults, and the remaining members are ignored.
    if (driver == QLatin1String("QSQLITE")) {
        if (auto path = member(props, "path")) db.setDatabaseName(path->toString());
        // The driver knows the bare option only: with "=1" appended it is
        // ignored and the connection writes.
        if (auto readonly = member(props, "readonly"))
            db.setConnectOptions(readonly->toBool() ? QStringLiteral("QSQLITE_OPEN_READONLY") : QString());
    } else if (driver == QLatin1String("QPSQL")) {
        if (auto host = member(props, "hostname")) db.setHostName(host->toString());
        if (auto database = member(props, "database")) db.setDatabaseName(database->toString());
        if (auto user = member(props, "user")) db.setUserName(user->toString());
        if (auto password = member(props, "password")) db.setPassword(password->toString());
    }
    // A connection that fails to open stays registered under its name, and the one it replaced is
    // already gone.
    if (!db.open()) {
        Q_EMIT error(QStringLiteral("Error for database ") + db.databaseName() + QStringLiteral(" :") +
                     db.lastError().text());
        return false;
    }
    return true;
}

bool Database::exec(const QString& connectionName, const QString& query) {
    // An unknown name returns false without a signal, unlike a failing statement.
    if (!QSqlDatabase::contains(connectionName)) return false;
    // The second argument opens the connection if it is closed, so a connection whose first open
    // failed is tried again here.
    QSqlDatabase db = QSqlDatabase::database(connectionName, true);
    QSqlQuery statement(db);
    if (!statement.exec(query)) {
        Q_EMIT error(statement.lastError().text());
        return false;
    }
    return true;
}

} // namespace tavin::app::qel
