#pragma once
// tavin::gui::qml::FileIO: the QML type "FileIO", the QML program's only
// access to local files. One object holds a source file and its content, as
// text or as bytes, and reads and writes it on request; the other methods
// are stateless helpers for copying, moving, testing, creating folders and
// turning user input into URLs.
//
// Text is UTF-8 both ways (a Unicode byte-order mark wins on read). `write`
// replaces the file whole or not at all and emits `saved` only once the
// new file is in place. Nothing reports an error: failures show as an
// empty or false result or a missing `loaded` or `saved`.
//
// GUI thread only; every call blocks until the file operation is done.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

namespace tavin::gui::qml {

class FileIO : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool binary READ binary WRITE set_binary NOTIFY binaryChanged)
    Q_PROPERTY(QUrl source READ source WRITE set_source NOTIFY sourceChanged)
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY textChanged)
    Q_PROPERTY(QByteArray bytes READ bytes WRITE set_bytes NOTIFY bytesChanged)
public:
    explicit FileIO(QObject* parent = nullptr);
    ~FileIO() override;

    // The file's whole text (line ends translated); "" when it cannot be
    // opened.
    Q_INVOKABLE QString readContents(const QString& filePath);
    Q_INVOKABLE QByteArray readContentsBinary(const QString& filePath);
    // Writes in place (line ends translated); nothing when it cannot be
    // opened.
    Q_INVOKABLE void writeContents(const QString& contents, const QString& filePath);
    // Replaces the file whole, or leaves it as it was.
    Q_INVOKABLE void writeContentsBinary(const QByteArray& contents, const QString& filePath);
    Q_INVOKABLE QString getFileNameFromPath(const QString& filePath);
    // True only when the folder (and any missing parent) was made now.
    Q_INVOKABLE bool createFolder(const QUrl& path);
    // The local file path; "" for a URL that is not a local file.
    Q_INVOKABLE QString getPath(const QUrl& path);
    // The suffix after the last dot of the file name; "" without one.
    Q_INVOKABLE QString getExtension(const QUrl& path);
    // Whether user input (web address, host name, local path) gives a
    // valid URL, and that URL in readable form.
    Q_INVOKABLE bool isValidUrl(const QString& url);
    Q_INVOKABLE QString getValidUrl(const QString& url);
    // Never overwrite: false unless both are local, the source exists and
    // the destination does not.
    Q_INVOKABLE bool copy(const QUrl& source, const QUrl& destination);
    Q_INVOKABLE bool move(const QUrl& source, const QUrl& destination);
    Q_INVOKABLE bool exists(const QUrl& url);
    // Whether the URL's MIME type (by name and, for a local file, content)
    // is or inherits the given one.
    Q_INVOKABLE bool matchMimeType(const QUrl& url, const QString& mimeType);
    // Reads `source` into `text` or `bytes`: text mode emits `loaded`, then
    // `textChanged`; binary mode `bytesChanged`, then `loaded`. A file that
    // cannot be opened changes nothing and emits nothing.
    Q_INVOKABLE void read();
    // Writes `text` or `bytes` to `source` through a temporary file beside
    // it; `saved` once it replaced the file.
    Q_INVOKABLE void write();

    bool binary() const noexcept { return binary_; }
    const QUrl& source() const noexcept { return source_; }
    const QString& text() const noexcept { return text_; }
    const QByteArray& bytes() const noexcept { return bytes_; }
    // Each setter emits its signal, also for an unchanged value.
    void set_binary(bool binary);
    void set_source(const QUrl& source);
    void set_text(const QString& text);
    void set_bytes(const QByteArray& bytes);

Q_SIGNALS:
    void binaryChanged();
    void sourceChanged();
    void textChanged();
    void bytesChanged();
    void loaded();
    void saved();
    // Declared for QML code that connects to it; never emitted.
    void moved();

private:
    bool binary_ = false;
    QUrl source_;
    QString text_;
    QByteArray bytes_;
};

} // namespace tavin::gui::qml
