#pragma once
// tavin::app::qel::Database: opens named SQL connections for the QML program
// and runs the program's own fixed statements on them.

#include <QObject>
#include <QString>
#include <QVariant>

namespace tavin::app::qel {

class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject* parent = nullptr);

    // `props` is a QML object or a JavaScript object with connectionName,
    // type and the driver's members; absent members keep the driver's
    // defaults. An existing connection of that name is replaced.
    Q_INVOKABLE bool addDatabase(const QVariant& props);
    // Runs `query` unprepared, so one text may hold several statements.
    Q_INVOKABLE bool exec(const QString& connectionName, const QString& query);

Q_SIGNALS:
    void error(const QString& message);
};

} // namespace tavin::app::qel
