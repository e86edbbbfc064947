/*
 * Records which signals an object emits, so that a test can compare them as a list of strings. The
 * constructor finds the signals through the meta-object and sets a spy on each; take() turns what
 * the spies hold into sorted names and empties them, so each call covers the time since the last.
 */
#include "signal_log_fixture.h"

#include <QMetaMethod>

namespace tavin::prj::qt::model::test {

Signal_log::Signal_log(QObject* watched)
{
    const QMetaObject* meta = watched->metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // A signal with a default argument has a clone without it; the spy
        // on the full signal sees both.
        if (method.methodType() != QMetaMethod::Signal || (method.attributes() & QMetaMethod::Cloned))
            continue;
        // QSignalSpy expects the string that SIGNAL() would make, which is the signature with "2"
        // in front.
        spies_.push_back(std::make_unique<QSignalSpy>(watched, ("2" + method.methodSignature()).constData()));
        names_.push_back(QString::fromLatin1(method.name()));
    }
}

QStringList Signal_log::take()
{
    QStringList entries;
    for (std::size_t i = 0; i < spies_.size(); ++i) {
        for (const QList<QVariant>& arguments : *spies_[i]) {
            if (arguments.size() == 1 && arguments[0].userType() == QMetaType::Bool)
                entries << names_[i] + (arguments[0].toBool() ? "(true)" : "(false)");
            else
                entries << names_[i];
        }
        spies_[i]->clear();
    }
    return sorted(entries);
}

} // namespace tavin::prj::qt::model::test
