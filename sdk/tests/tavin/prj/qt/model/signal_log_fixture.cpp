#include "signal_log_fixture.h"

#include <utility>

#include <QMetaMethod>

namespace tavin::prj::qt::model::test {

Signal_log::Signal_log(QObject* watched)
{
    const QMetaObject* meta = watched->metaObject();
    const QMetaMethod bool_slot = metaObject()->method(metaObject()->indexOfSlot("on_bool(bool)"));
    const QMetaMethod plain_slot = metaObject()->method(metaObject()->indexOfSlot("on_signal()"));
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // A signal with a default argument has a clone without it; the one
        // connection to the full signal sees both.
        if (method.methodType() != QMetaMethod::Signal || (method.attributes() & QMetaMethod::Cloned))
            continue;
        const bool takes_bool = method.parameterCount() == 1 && method.parameterType(0) == QMetaType::Bool;
        connect(watched, method, this, takes_bool ? bool_slot : plain_slot);
    }
}

QStringList Signal_log::take() { return sorted(std::exchange(entries_, {})); }

QString Signal_log::name() const
{
    return QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name());
}

void Signal_log::on_bool(bool value) { entries_ << name() + (value ? "(true)" : "(false)"); }

void Signal_log::on_signal() { entries_ << name(); }

} // namespace tavin::prj::qt::model::test
