#pragma once
// tavin::app::qel::SqlQueryModel: a read-only query model for QML whose
// roles are the result's column names (257 for the first column).

#include <QHash>
#include <QSqlQueryModel>
#include <QString>
#include <QVariantList>

namespace tavin::app::qel {

class SqlQueryModel : public QSqlQueryModel {
    Q_OBJECT
    Q_PROPERTY(QString query READ queryText WRITE setQueryText NOTIFY textChanged)
    Q_PROPERTY(QString connectionName READ connectionName WRITE setConnectionName)
    // Values for the query's placeholders, bound in order; with them the
    // query is prepared, so no value becomes part of the SQL text.
    Q_PROPERTY(QVariantList bindValues READ bindValues WRITE setBindValues)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    static constexpr int first_column_role = Qt::UserRole + 1;

    explicit SqlQueryModel(QObject* parent = nullptr);

    QString queryText() const;
    void setQueryText(const QString& text);
    QString connectionName() const { return connection_name_; }
    void setConnectionName(const QString& name);
    QVariantList bindValues() const { return bind_values_; }
    void setBindValues(const QVariantList& values) { bind_values_ = values; }
    int count() const { return rowCount(); }

    Q_INVOKABLE QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A property map, owned by the model, of column name -> value in `row`.
    Q_INVOKABLE QObject* get(int row);
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void textChanged();
    void countChanged();
    void error(const QString& message);

private:
    QString connection_name_;
    QVariantList bind_values_;
    QHash<int, QByteArray> roles_;
};

} // namespace tavin::app::qel
