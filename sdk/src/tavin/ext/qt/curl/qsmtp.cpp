/*
 * Holds the settings of an e-mail as Qt properties and sends it on a pool thread. The setters
 * convert Qt values into one parameter struct, and `send` adds the attachments, files the callback
 * under a job number and posts a copy of the struct to the pool. The worker touches neither this
 * object's fields nor the script callback; it only queues the job number and result code back to
 * the application's thread, where `finish` looks the callback up and reports.
 */
#include "tavin/ext/qt/curl/qsmtp.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QMimeDatabase>
#include <QPointer>

#include "tavin/ext/bst/asio/io_service_context.h"
// Qt's "slots" keyword would rename a member of the sender's signal.
#pragma push_macro("slots")
#undef slots
#include "tavin/ext/curl/smtp_sender.h"
#pragma pop_macro("slots")
#include "tavin/log/entry.h"

namespace tavin::ext::qt::curl {

namespace {

using ext::curl::Smtp_attachment;
using ext::curl::Smtp_parameters;

QString text(const std::string& value) { return QString::fromStdString(value); }

// Returns whether the field changed; the setters emit their signal only then, so QML bindings that
// write back the same value do not loop.
bool store(std::string& field, const QString& value) {
    std::string utf8 = value.toStdString();
    if (utf8 == field) return false;
    field = std::move(utf8);
    return true;
}

// Undefined and null give the empty string; an equal set value changes
// nothing.
bool store(std::optional<std::string>& field, const QVariant& value) {
    // An unset field given undefined becomes a set, empty string and counts as a change; a second
    // undefined then finds "" equal to "" and changes nothing.
    std::string utf8 = value.isNull() || !value.isValid() ? std::string() : value.toString().toStdString();
    if (field && *field == utf8) return false;
    field = std::move(utf8);
    return true;
}

// An unset field reads as an invalid QVariant, which QML sees as undefined, distinct from a field
// set to the empty string.
QVariant read(const std::optional<std::string>& field) { return field ? QVariant(text(*field)) : QVariant(); }

} // namespace

// The sender is shared rather than owned alone, because a queued job keeps its own reference and
// may outlive this object.
Qsmtp::Qsmtp(QObject* parent)
    : QObject(parent),
      parameters_(std::make_unique<Smtp_parameters>()),
      sender_(std::make_shared<ext::curl::Smtp_sender>()),
      pool_(ext::bst::asio::Io_service_context::instance()) {}

// Defined here because the header only forward-declares Smtp_parameters, and unique_ptr needs the
// complete type to delete it.
Qsmtp::~Qsmtp() = default;

QString Qsmtp::url() const { return text(parameters_->url); }
QString Qsmtp::user() const { return text(parameters_->user); }
QString Qsmtp::password() const { return text(parameters_->password); }
QString Qsmtp::from_adress() const { return text(parameters_->from_adress); }
QString Qsmtp::from_name() const { return text(parameters_->from_name); }
QString Qsmtp::to_adress() const { return text(parameters_->to_adress); }
int Qsmtp::ssl() const { return parameters_->ssl; }
QVariant Qsmtp::subject() const { return read(parameters_->subject); }
QVariant Qsmtp::cc_adress() const { return read(parameters_->cc_adress); }
QVariant Qsmtp::cc_name() const { return read(parameters_->cc_name); }
QVariant Qsmtp::inline_text() const { return read(parameters_->inline_text); }
QVariant Qsmtp::inline_html() const { return read(parameters_->inline_html); }
bool Qsmtp::verbose() const { return parameters_->verbose; }

// The parameters hold a plain file path; the URL is rebuilt from it at each read.
QUrl Qsmtp::ca_cert() const {
    return parameters_->ca_cert ? QUrl::fromLocalFile(text(*parameters_->ca_cert)) : QUrl();
}

// `set_ssl` stores any int, so a value outside 0 to 3, such as 4, ends up as "error" here.
QString Qsmtp::ssl_str() const {
    switch (parameters_->ssl) {
    case 0: return QStringLiteral("None");
    case 1: return QStringLiteral("Try");
    case 2: return QStringLiteral("Control");
    case 3: return QStringLiteral("All");
    default: return QStringLiteral("error");
    }
}

void Qsmtp::set_url(const QString& value) {
    if (store(parameters_->url, value)) Q_EMIT url_changed();
}
void Qsmtp::set_user(const QString& value) {
    if (store(parameters_->user, value)) Q_EMIT user_changed();
}
void Qsmtp::set_password(const QString& value) {
    if (store(parameters_->password, value)) Q_EMIT password_changed();
}
void Qsmtp::set_from_adress(const QString& value) {
    if (store(parameters_->from_adress, value)) Q_EMIT from_adress_changed();
}
void Qsmtp::set_from_name(const QString& value) {
    if (store(parameters_->from_name, value)) Q_EMIT from_name_changed();
}
void Qsmtp::set_to_adress(const QString& value) {
    if (store(parameters_->to_adress, value)) Q_EMIT to_adress_changed();
}
void Qsmtp::set_ssl(int value) { parameters_->ssl = value; }
void Qsmtp::set_subject(const QVariant& value) {
    if (store(parameters_->subject, value)) Q_EMIT subject_changed();
}
void Qsmtp::set_cc_adress(const QVariant& value) {
    if (store(parameters_->cc_adress, value)) Q_EMIT cc_adress_changed();
}
void Qsmtp::set_cc_name(const QVariant& value) {
    if (store(parameters_->cc_name, value)) Q_EMIT cc_name_changed();
}
void Qsmtp::set_inline_text(const QVariant& value) {
    if (store(parameters_->inline_text, value)) Q_EMIT inline_text_changed();
}
void Qsmtp::set_inline_html(const QVariant& value) {
    if (store(parameters_->inline_html, value)) Q_EMIT inline_html_changed();
}
void Qsmtp::set_attachments(const QList<QUrl>& value) {
    // Kept as URLs; `send` turns them into paths and MIME types, so a file is looked at when the
    // mail is sent, not when it is attached.
    if (value == attachments_) return;
    attachments_ = value;
    Q_EMIT attachments_changed();
}
void Qsmtp::set_ca_cert(const QUrl& value) {
    // toLocalFile gives an empty string for a URL that is not a local file, and the field then
    // counts as set.
    parameters_->ca_cert = value.toLocalFile().toStdString();
    Q_EMIT ca_cert_changed();
}
void Qsmtp::set_verbose(bool value) { parameters_->verbose = value; }

int Qsmtp::send(QJSValue callback) {
    // The list is rebuilt for each send; without the clear, the files of the previous mail would
    // go out again.
    parameters_->attachments.clear();
    const QMimeDatabase mime_types;
    for (const QUrl& url : attachments_) {
        // Other URLs are skipped without notice, and the mail goes out without them.
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        parameters_->attachments.push_back(
            Smtp_attachment{path.toStdString(), mime_types.mimeTypeForFile(QFileInfo(path)).name().toStdString()});
    }

    // The job sends its own copy: later property changes (the next report's
    // attachments) must not reach a transfer already queued.
    const std::uint64_t job = next_job_++;
    // The QJSValue belongs to its script engine's thread, so it stays here and only the number
    // travels. Two quick sends get jobs 0 and 1, and whichever ends first still finds its own
    // callback. A value that is not callable is stored too, since `finish` ignores a job without
    // an entry.
    callbacks_.emplace(job, std::move(callback));
    // Shared and const, so copying the handler does not copy the mail again.
    auto parameters = std::make_shared<const Smtp_parameters>(*parameters_);
    QPointer<Qsmtp> self(this);
    // The application object receives the result instead of this object, which may be gone when
    // the transfer ends.
    QObject* const gui = QCoreApplication::instance();
    boost::asio::post(pool_->io_context(),
                      [pool = pool_, sender = sender_, parameters = std::move(parameters), self, gui, job] {
                          // Stays the result when `send` throws, so the job still reports a
                          // failure and its callback still runs.
                          int code = CURLE_FAILED_INIT;
                          try {
                              code = sender->send(*parameters);
                          } catch (const std::exception& e) {
                              // Caught here so that the exception does not escape into the pool's
                              // thread.
                              log::Entry(log::Severity::Error)
                                  .write(format(Text::format("E-mail transfer failed: %s"), e.what()));
                          }
                          if (!gui) return;
                          // Queued, so `finish` runs from the event loop and not on the worker.
                          QMetaObject::invokeMethod(
                              gui,
                              [self, job, code] {
                                  // Tested only on the GUI thread, where the object also lives, so
                                  // it cannot vanish between the test and the call.
                                  if (self) self->finish(job, code);
                              },
                              Qt::QueuedConnection);
                      });
    return 0;
}

void Qsmtp::finish(std::uint64_t job, int code) {
    const auto found = callbacks_.find(job);
    if (found == callbacks_.end()) return;
    // Taken out of the map before any signal or script runs: the callback may call `send`, which
    // adds to the same map.
    QJSValue callback = std::move(found->second);
    callbacks_.erase(found);
    // Set before the callback, which takes no arguments and can read the outcome from `error_str`.
    // Successful transfers set it as well.
    error_str_ = QString::fromStdString(ext::curl::result_name(code));
    Q_EMIT error_str_changed();
    if (callback.isCallable()) {
        // A script exception comes back as an error value, not as a C++ exception; it is logged
        // and does not hold back `sent`.
        const QJSValue result = callback.call();
        if (result.isError())
            log::Entry(log::Severity::Warning)
                .write(format(Text::format("E-mail callback failed: %s"), result.toString().toStdString()));
    }
    // Marks the end of the job, not its success: it also follows a failed transfer or a missing
    // callback.
    Q_EMIT sent();
}

} // namespace tavin::ext::qt::curl
