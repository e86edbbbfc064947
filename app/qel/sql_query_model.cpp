/*
 * Runs a SQL text on a named connection and serves the result's columns to QML as roles. Assigning
 * the query text is what executes it; the connection name and bind values are merely stored, so
 * they must be set before it. Changing them later affects the next assignment.
 */
#include "sql_query_model.h"

#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tavin::app::qel {

SqlQueryModel::SqlQueryModel(QObject* parent) : QSqlQueryModel(parent) {
    // Lazy fetching adds rows as views ask for them.
    connect(this, &QAbstractItemModel::rowsInserted, this, &SqlQueryModel::countChanged);
}

QString SqlQueryModel::queryText() const { return query().lastQuery(); }

void SqlQueryModel::setConnectionName(const QString& name) {
    if (name != connection_name_) connection_name_ = name;
}

void SqlQueryModel::setQueryText(const QString& text) {
    // An unknown connection leaves the previous result in place and emits nothing.
    if (!QSqlDatabase::contains(connection_name_)) return;
    QSqlQuery statement(QSqlDatabase::database(connection_name_, true));
    // If preparing fails, nothing is executed and the statement carries the error into the model.
    if (bind_values_.isEmpty()) {
        statement.exec(text);
    } else if (statement.prepare(text)) {
        for (const QVariant& value : bind_values_) statement.addBindValue(value);
        statement.exec();
    }
    // The roles are set before the model resets: views make their delegates
    // on the reset and read the role names then.
    if (statement.isActive()) {
        roles_.clear();
        const QSqlRecord columns = statement.record();
        // Columns "id" and "name" become roles 257 and 258.
        for (int c = 0; c < columns.count(); ++c) roles_.insert(first_column_role + c, columns.fieldName(c).toUtf8());
    }
    setQuery(statement);
    Q_EMIT textChanged();
    if (lastError().isValid()) {
        Q_EMIT error(lastError().text());
        return;
    }
    Q_EMIT countChanged();
}

QVariant SqlQueryModel::data(const QModelIndex& index, int role) const {
    if (role < Qt::UserRole) return QSqlQueryModel::data(index, role);
    // Maps the role back to a column: 258 - 257 reads column 1 of the same row. A row not yet
    // fetched gives an empty string.
    if (index.isValid() && index.row() < rowCount())
        return QSqlQueryModel::data(this->index(index.row(), role - first_column_role), Qt::DisplayRole);
    return QString();
}

QObject* SqlQueryModel::get(int row) {
    auto* map = new QQmlPropertyMap(this);
    // Keeps the QML garbage collector from deleting the map; each call adds another one that lives
    // as long as the model.
    QQmlEngine::setObjectOwnership(map, QQmlEngine::CppOwnership);
    const QSqlRecord values = record(row);
    for (int c = 0; c < values.count(); ++c) map->insert(values.fieldName(c), values.value(c));
    return map;
}

QHash<int, QByteArray> SqlQueryModel::roleNames() const {
    return roles_.isEmpty() ? QSqlQueryModel::roleNames() : roles_;
}

} // namespace tavin::app::qel
