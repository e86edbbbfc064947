/*
 * Stores and fetches passwords through asynchronous QtKeychain jobs and answers by signal when a
 * job finishes. Both directions share an in-memory table that is filled by writes and by
 * successful reads, and a read falls back on it when the keychain gives no password.
 */
#include "credential_store.h"

#include <QtGlobal>

#include <qt5keychain/keychain.h>

namespace tavin::app::qel {

Credential_store::Credential_store(QObject* parent) : QObject(parent) {}

void Credential_store::set_service(const QString& service) {
    if (service == service_) return;
    service_ = service;
    // Keys are remembered without their service, so entries of the previous service would
    // otherwise answer for the new one.
    session_.clear();
    Q_EMIT serviceChanged();
}

void Credential_store::warn_once(const QString& why) {
    if (warned_) return;
    warned_ = true;
    qWarning("No secret service for the credential store (%s): passwords are kept for this session only.",
             qUtf8Printable(why));
}

void Credential_store::write_password(const QString& key, const QString& password) {
    // Remembered before the job starts, so the password remains readable for the session even if
    // the keychain refuses it.
    session_.insert(key, password);
    // QtKeychain jobs delete themselves after finishing, so no code here does.
    auto* job = new QKeychain::WritePasswordJob(service_, this);
    job->setKey(key);
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this, [this, key](QKeychain::Job* done) {
        const bool secure = done->error() == QKeychain::NoError;
        if (!secure) warn_once(done->errorString());
        Q_EMIT written(key, secure);
    });
    job->start();
}

void Credential_store::read_password(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(service_, this);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [this, key](QKeychain::Job* done) {
        auto* reader = static_cast<QKeychain::ReadPasswordJob*>(done);
        if (reader->error() == QKeychain::NoError) {
            session_.insert(key, reader->textData());
            Q_EMIT read(key, reader->textData(), true);
            return;
        }
        // A missing entry is an ordinary answer and not a sign of a missing service, so it does
        // not use up the single warning.
        if (reader->error() != QKeychain::EntryNotFound) warn_once(reader->errorString());
        const auto kept = session_.constFind(key);
        if (kept != session_.constEnd())
            Q_EMIT read(key, *kept, true);
        else
            Q_EMIT read(key, QString(), false);
    });
    job->start();
}

} // namespace tavin::app::qel
