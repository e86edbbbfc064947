/*
 * Moves content between local files and QML callers, each call opening its own file object, so no
 * handle outlives the call. The path helpers keep no state, while read and write work on the
 * stored source and pick text_ or bytes_ by binary_. Whole-file replacement rests on QSaveFile,
 * whose commit puts the new content in place. Callers set source and mode before they read or
 * write, since the setters touch no file.
 */
#include "tavin/gui/qml/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QTextStream>

namespace tavin::gui::qml {
namespace {

// Every file the QML program writes is JSON: UTF-8, whatever the locale.
void use_utf8(QTextStream& stream) {
    stream.setCodec("UTF-8");
    // Matters on reading only: a UTF-16 or UTF-32 byte-order mark then overrides the codec set
    // above.
    stream.setAutoDetectUnicode(true);
}

bool both_local(const QUrl& source, const QUrl& destination) {
    // The local tests come first because toLocalFile gives an empty path for other URLs.
    return source.isLocalFile() && destination.isLocalFile() && QFileInfo::exists(source.toLocalFile()) &&
           !QFileInfo::exists(destination.toLocalFile());
}

} // namespace

FileIO::FileIO(QObject* parent) : QObject(parent) {}

FileIO::~FileIO() = default;

QString FileIO::readContents(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream stream(&file);
    use_utf8(stream);
    return stream.readAll();
}

QByteArray FileIO::readContentsBinary(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void FileIO::writeContents(const QString& contents, const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    QTextStream stream(&file);
    use_utf8(stream);
    // No flush is needed here: the stream, declared after the file, is destroyed first and empties
    // its buffer while the file is still open.
    stream << contents;
}

void FileIO::writeContentsBinary(const QByteArray& contents, const QString& filePath) {
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(contents);
    // A failed write is remembered by the file object, so commit then keeps the old file.
    file.commit();
}

QString FileIO::getFileNameFromPath(const QString& filePath) { return QFileInfo(filePath).fileName(); }

bool FileIO::createFolder(const QUrl& path) {
    const QString local = path.toLocalFile();
    // mkpath also succeeds for a folder that is already there, so existence is tested first to
    // answer false.
    if (local.isEmpty() || QFileInfo::exists(local)) return false;
    return QDir().mkpath(local);
}

QString FileIO::getPath(const QUrl& path) { return path.toLocalFile(); }

// Only the last suffix counts: "a.tar.gz" gives "gz".
QString FileIO::getExtension(const QUrl& path) { return QFileInfo(path.toLocalFile()).suffix(); }

bool FileIO::isValidUrl(const QString& url) { return QUrl::fromUserInput(url).isValid(); }

QString FileIO::getValidUrl(const QString& url) { return QUrl::fromUserInput(url).toString(); }

bool FileIO::copy(const QUrl& source, const QUrl& destination) {
    return both_local(source, destination) && QFile::copy(source.toLocalFile(), destination.toLocalFile());
}

bool FileIO::move(const QUrl& source, const QUrl& destination) {
    return both_local(source, destination) && QFile::rename(source.toLocalFile(), destination.toLocalFile());
}

bool FileIO::exists(const QUrl& url) { return url.isLocalFile() && QFileInfo::exists(url.toLocalFile()); }

bool FileIO::matchMimeType(const QUrl& url, const QString& mimeType) {
    const auto type = QMimeDatabase().mimeTypeForUrl(url);
    // Inheritance makes the match wider than equality: an HTML file also matches "text/plain".
    return type.isValid() && type.inherits(mimeType);
}

void FileIO::read() {
    if (source_.isEmpty()) return;
    // A source that is not local gives an empty name, so the open fails and the old content stays.
    QFile file(source_.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) return;
    if (binary_) {
        bytes_ = file.readAll();
        Q_EMIT bytesChanged();
        Q_EMIT loaded();
        return;
    }
    // The file was opened without the Text flag, so "\r\n" stays in text_, where readContents
    // would give "\n".
    QTextStream stream(&file);
    use_utf8(stream);
    text_ = stream.readAll();
    // Closed before the signals, so a handler can write or move the same file.
    file.close();
    // A handler of `loaded` already sees the new text.
    Q_EMIT loaded();
    Q_EMIT textChanged();
}

void FileIO::write() {
    if (source_.isEmpty()) return;
    QSaveFile file(source_.toLocalFile());
    if (!file.open(QIODevice::WriteOnly)) return;
    if (binary_) {
        file.write(bytes_);
    } else {
        QTextStream stream(&file);
        use_utf8(stream);
        stream.setGenerateByteOrderMark(false);
        stream << text_;
        // Text still in the stream's buffer would be missing from the file if commit ran first.
        stream.flush();
    }
    // A settings file that was never written must not look saved.
    if (file.commit()) Q_EMIT saved();
}

void FileIO::set_binary(bool binary) {
    binary_ = binary;
    Q_EMIT binaryChanged();
}

void FileIO::set_source(const QUrl& source) {
    // text_ and bytes_ keep the previous file's content until read is called.
    source_ = source;
    Q_EMIT sourceChanged();
}

void FileIO::set_text(const QString& text) {
    text_ = text;
    Q_EMIT textChanged();
}

void FileIO::set_bytes(const QByteArray& bytes) {
    bytes_ = bytes;
    Q_EMIT bytesChanged();
}

} // namespace tavin::gui::qml
