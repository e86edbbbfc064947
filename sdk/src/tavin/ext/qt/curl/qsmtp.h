#pragma once
// tavin::ext::qt::curl::Qsmtp: the QML face of the e-mail sender. Every
// setting is a property; `send` posts the transfer to the process thread
// pool and returns at once. Each job sends the settings as they stood at its
// `send`; its result comes back on the GUI thread as `error_str` (with
// `error_str_changed`), then its callback, then `sent`. Results of a job
// that ends after the object went are dropped.

#include <cstdint>
#include <map>
#include <memory>

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

namespace tavin::ext::bst::asio {
class Io_service_context;
} // namespace tavin::ext::bst::asio

namespace tavin::ext::curl {
struct Smtp_parameters;
class Smtp_sender;
} // namespace tavin::ext::curl

namespace tavin::ext::qt::curl {

class Qsmtp : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE set_url NOTIFY url_changed)
    Q_PROPERTY(QString user READ user WRITE set_user NOTIFY user_changed)
    Q_PROPERTY(QString password READ password WRITE set_password NOTIFY password_changed)
    Q_PROPERTY(QString from_adress READ from_adress WRITE set_from_adress NOTIFY from_adress_changed)
    Q_PROPERTY(QString from_name READ from_name WRITE set_from_name NOTIFY from_name_changed)
    Q_PROPERTY(QString to_adress READ to_adress WRITE set_to_adress NOTIFY to_adress_changed)
    Q_PROPERTY(int ssl READ ssl WRITE set_ssl NOTIFY ssl_changed)
    Q_PROPERTY(QVariant subject READ subject WRITE set_subject NOTIFY subject_changed)
    Q_PROPERTY(QVariant cc_adress READ cc_adress WRITE set_cc_adress NOTIFY cc_adress_changed)
    Q_PROPERTY(QVariant cc_name READ cc_name WRITE set_cc_name NOTIFY cc_name_changed)
    Q_PROPERTY(QVariant inline_text READ inline_text WRITE set_inline_text NOTIFY inline_text_changed)
    Q_PROPERTY(QVariant inline_html READ inline_html WRITE set_inline_html NOTIFY inline_html_changed)
    Q_PROPERTY(QList<QUrl> attachments READ attachments WRITE set_attachments NOTIFY attachments_changed)
    Q_PROPERTY(QUrl ca_cert READ ca_cert WRITE set_ca_cert NOTIFY ca_cert_changed)
    Q_PROPERTY(bool verbose READ verbose WRITE set_verbose NOTIFY verbose_changed)
    Q_PROPERTY(QString error_str READ error_str NOTIFY error_str_changed)
    Q_PROPERTY(QString ssl_str READ ssl_str NOTIFY ssl_str_changed)

public:
    explicit Qsmtp(QObject* parent = nullptr);
    ~Qsmtp() override;

    QString url() const;
    QString user() const;
    QString password() const;
    QString from_adress() const;
    QString from_name() const;
    QString to_adress() const;
    int ssl() const;
    QVariant subject() const;
    QVariant cc_adress() const;
    QVariant cc_name() const;
    QVariant inline_text() const;
    QVariant inline_html() const;
    QList<QUrl> attachments() const { return attachments_; }
    QUrl ca_cert() const;
    bool verbose() const;
    QString error_str() const { return error_str_; }
    QString ssl_str() const;

    void set_url(const QString& value);
    void set_user(const QString& value);
    void set_password(const QString& value);
    void set_from_adress(const QString& value);
    void set_from_name(const QString& value);
    void set_to_adress(const QString& value);
    void set_ssl(int value);
    void set_subject(const QVariant& value);
    void set_cc_adress(const QVariant& value);
    void set_cc_name(const QVariant& value);
    void set_inline_text(const QVariant& value);
    void set_inline_html(const QVariant& value);
    void set_attachments(const QList<QUrl>& value);
    void set_ca_cert(const QUrl& value);
    void set_verbose(bool value);

    // Sends with the settings as they are now; the callback (a function,
    // called without arguments) follows the result. Always 0.
    Q_INVOKABLE int send(QJSValue callback);

Q_SIGNALS:
    void url_changed();
    void user_changed();
    void password_changed();
    void from_adress_changed();
    void from_name_changed();
    void to_adress_changed();
    void ssl_changed();
    void subject_changed();
    void cc_adress_changed();
    void cc_name_changed();
    void inline_text_changed();
    void inline_html_changed();
    void attachments_changed();
    void ca_cert_changed();
    void verbose_changed();
    void error_str_changed();
    void ssl_str_changed();
    void sent();

private:
    void finish(std::uint64_t job, int code);

    std::unique_ptr<ext::curl::Smtp_parameters> parameters_;
    std::shared_ptr<ext::curl::Smtp_sender> sender_;
    // Held so that queued jobs are not dropped with a pool nobody else holds.
    std::shared_ptr<ext::bst::asio::Io_service_context> pool_;
    QList<QUrl> attachments_;
    QString error_str_ = QStringLiteral("Not set yet");
    // Callbacks of pending jobs; touched on the GUI thread only.
    std::map<std::uint64_t, QJSValue> callbacks_;
    std::uint64_t next_job_ = 0;
};

} // namespace tavin::ext::qt::curl
