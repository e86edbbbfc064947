#pragma once
// tavin::app::qel::Credential_store: passwords of the QML program kept in
// the desktop's secret service (through QtKeychain), never in a file.
// Without a secret service a password lives in this object for the
// session only, and the first such case logs one Warning.

#include <QHash>
#include <QObject>
#include <QString>

namespace tavin::app::qel {

class Credential_store : public QObject {
    Q_OBJECT
    // Name the secrets are filed under in the secret service.
    Q_PROPERTY(QString service READ service WRITE set_service NOTIFY serviceChanged)
public:
    explicit Credential_store(QObject* parent = nullptr);

    QString service() const { return service_; }
    void set_service(const QString& service);

    // Answers with `written`; `secure` is false when the secret service
    // refused and the password is kept for the session only.
    Q_INVOKABLE void write_password(const QString& key, const QString& password);
    // Answers with `read`, later (never from inside the call).
    Q_INVOKABLE void read_password(const QString& key);

Q_SIGNALS:
    void serviceChanged();
    void written(const QString& key, bool secure);
    void read(const QString& key, const QString& password, bool found);

private:
    void warn_once(const QString& why);

    QString service_ = QStringLiteral("Qelvane");
    // Passwords this session has seen: answers reads while a write is on
    // its way and stands in for a missing secret service.
    QHash<QString, QString> session_;
    bool warned_ = false;
};

} // namespace tavin::app::qel
