/*
 * Gathers in one QObject what QML tests need from the machine around them. The constructor does
 * the whole set-up: it asks for the PostgreSQL cluster, prepares its databases, exports the port,
 * then starts the tile server and reads the port it prints. Failures do not throw; they show as a
 * filled pg_failure_ or an empty tile_server_, which the tests can read as properties. The other
 * methods are thin wrappers that turn QString into std::string and back around the shell, psql and
 * file calls.
 */
#include "app_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>

#include "../pg_cluster.h"
#include "../travel_db.h"
#include "support/child_process.h"
#include "support/shell.h"

namespace tavin::test {

namespace {

// A file that cannot be opened reads as empty text, so tileLog() right after clearTileLog() gives
// an empty string instead of an error.
QString text_of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

App_fixture::App_fixture(QObject* parent) : QObject(parent), logs_(std::make_unique<QTemporaryDir>()) {
    const Pg_cluster& cluster = pg_cluster();
    if (!cluster.running()) {
        pg_failure_ = QString::fromStdString(cluster.failure);
    } else {
        // An empty answer means success and leaves pg_failure_ empty. Without a running cluster
        // this branch is skipped, so PGPORT is untouched and the password stays empty.
        const std::string why = travel_databases();
        pg_failure_ = QString::fromStdString(why);
        // The connection description has no port: libpq takes it from here.
        qputenv("PGPORT", QByteArray::number(cluster.port));
        pg_password_ = QString::fromStdString(cluster.superuser_password);
    }
    tile_log_ = logs_->filePath("tiles.log");
    // The log path goes to the server as an argument, so tile_log_ has to be set first.
    tiles_ = std::make_unique<Child_process>(
        debian_python(), std::vector<std::string>{TAVIN_SOURCE_DIR "/tests/app/qel/quick/tile_server.py",
                                                  tile_log_.toStdString()});
    if (auto port = tiles_->read_line()) tile_server_ = QStringLiteral("http://127.0.0.1:%1/").arg(port->c_str());
}

// The body runs before the members are destroyed. Of these, tiles_ is declared after logs_ and so
// goes first, before the directory that holds its log.
App_fixture::~App_fixture() { stop_pg_cluster(); }

QString App_fixture::source_dir() const { return QStringLiteral(TAVIN_SOURCE_DIR); }

QString App_fixture::tileLog() const { return text_of(tile_log_); }

void App_fixture::clearTileLog() { QFile::remove(tile_log_); }

// The exit code is dropped, so a caller sees a failure only through what the command printed.
QString App_fixture::run(const QString& command) const {
    return QString::fromStdString(shell(command.toStdString()).out);
}

QString App_fixture::psql(const QString& database, const QString& sql) const {
    return QString::fromStdString(pg_cluster().psql(database.toStdString(), sql.toStdString()).out);
}

QString App_fixture::readFile(const QString& path) const { return text_of(path); }

bool App_fixture::writeFile(const QString& path, const QString& text) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // write() gives -1 on failure; writing an empty text gives 0 and counts as success.
    return file.write(text.toUtf8()) >= 0;
}

bool App_fixture::exists(const QString& path) const { return QFileInfo::exists(path); }

} // namespace tavin::test
