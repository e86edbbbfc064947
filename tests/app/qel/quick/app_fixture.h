#pragma once
// What the QML tests of the map, browser and settings views need beside the
// stores' stand-ins: the SQL suite's PostgreSQL cluster with its travel-path
// databases (PGPORT points libpq at it), a local tile server whose request
// log the tests read, and a few file and command helpers.

#include <QObject>
#include <QString>

#include <memory>

class QTemporaryDir;

namespace tavin::test {

class Child_process;

class App_fixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString pgFailure READ pg_failure CONSTANT)
    Q_PROPERTY(QString pgPassword READ pg_password CONSTANT)
    Q_PROPERTY(QString tileServer READ tile_server CONSTANT)
    Q_PROPERTY(QString sourceDir READ source_dir CONSTANT)
public:
    explicit App_fixture(QObject* parent = nullptr);
    ~App_fixture() override;

    QString pg_failure() const { return pg_failure_; }
    QString pg_password() const { return pg_password_; }
    QString tile_server() const { return tile_server_; }
    QString source_dir() const;

    // The paths the tile server was asked for, one a line.
    Q_INVOKABLE QString tileLog() const;
    Q_INVOKABLE void clearTileLog();
    // Standard output of a /bin/sh command line.
    Q_INVOKABLE QString run(const QString& command) const;
    Q_INVOKABLE QString psql(const QString& database, const QString& sql) const;
    Q_INVOKABLE QString readFile(const QString& path) const;
    Q_INVOKABLE bool writeFile(const QString& path, const QString& text) const;
    Q_INVOKABLE bool exists(const QString& path) const;

private:
    QString pg_failure_;
    QString pg_password_;
    QString tile_server_;
    std::unique_ptr<QTemporaryDir> logs_;
    QString tile_log_;
    std::unique_ptr<Child_process> tiles_;
};

} // namespace tavin::test
