#pragma once
// tavin::gui::qml::UrlParser: the QML type "UrlParser", a URL taken apart
// for bindings: every part is computed from `url` on each read and notified
// by `urlChanged`, which every write emits, also for an unchanged URL.
// GUI thread only.

#include <QObject>
#include <QString>
#include <QUrl>

namespace tavin::gui::qml {

class UrlParser : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE set_url NOTIFY urlChanged)
    Q_PROPERTY(int port READ port NOTIFY urlChanged)
    Q_PROPERTY(QString password READ password NOTIFY urlChanged)
    Q_PROPERTY(QString path READ path NOTIFY urlChanged)
    Q_PROPERTY(QString query READ query NOTIFY urlChanged)
    Q_PROPERTY(QString userInfo READ user_info NOTIFY urlChanged)
    Q_PROPERTY(QString userName READ user_name NOTIFY urlChanged)
    Q_PROPERTY(QString authority READ authority NOTIFY urlChanged)
    Q_PROPERTY(QString fileName READ file_name NOTIFY urlChanged)
    Q_PROPERTY(QString fragment READ fragment NOTIFY urlChanged)
    Q_PROPERTY(QString host READ host NOTIFY urlChanged)
    Q_PROPERTY(QString localFile READ local_file NOTIFY urlChanged)
public:
    explicit UrlParser(QObject* parent = nullptr);
    ~UrlParser() override;

    const QUrl& url() const noexcept { return url_; }
    void set_url(const QUrl& url);

    // -1 without a port.
    int port() const { return url_.port(); }
    QString password() const { return url_.password(QUrl::FullyDecoded); }
    QString path() const { return url_.path(QUrl::FullyDecoded); }
    QString query() const { return url_.query(); }
    QString user_info() const { return url_.userInfo(); }
    QString user_name() const { return url_.userName(QUrl::FullyDecoded); }
    QString authority() const { return url_.authority(); }
    QString file_name() const { return url_.fileName(QUrl::FullyDecoded); }
    QString fragment() const { return url_.fragment(); }
    QString host() const { return url_.host(QUrl::FullyDecoded); }
    // "" for a URL that is not a local file.
    QString local_file() const { return url_.toLocalFile(); }

Q_SIGNALS:
    void urlChanged();

private:
    QUrl url_;
};

} // namespace tavin::gui::qml
