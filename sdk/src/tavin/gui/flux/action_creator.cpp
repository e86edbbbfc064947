/*
 * Turns signals declared in QML into dispatched actions. On completion the creator walks its
 * run-time meta-object and has a Signal_relay connect to each signal found. When one fires, the
 * relay translates the slot number back to the signal's index and calls relay(), which packs the
 * arguments into a JavaScript object and passes it to the engine's dispatcher.
 */
#include "tavin/gui/flux/action_creator.h"

#include <vector>

#include <QJSEngine>
#include <QJSValue>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QSet>
#include <QVariant>

#include "tavin/gui/flux/app_dispatcher.h"

namespace tavin::gui::flux {
namespace {

// Receives the QML-declared signals of one creator: moc cannot declare
// slots for signals that only exist at run time, so each connection names
// a method index past QObject's and qt_metacall maps it back to a signal.
class Signal_relay : public QObject {
public:
    explicit Signal_relay(Action_creator& owner) : owner_(owner) {}

    void listen_to(int signal_index) {
        // The position in signals_ is the slot number past QObject's own. If QObject had 5
        // methods, the first signal would get slot 5 and the second slot 6.
        const int slot = QObject::staticMetaObject.methodCount() + static_cast<int>(signals_.size());
        signals_.push_back(signal_index);
        // Direct, because the argument pointers are valid only while the signal is being emitted.
        QMetaObject::connect(&owner_, signal_index, this, slot, Qt::DirectConnection, nullptr);
    }

    int qt_metacall(QMetaObject::Call call, int id, void** args) override {
        // The base class handles its own methods and subtracts their count, so slot 6 of the
        // example arrives below as 1, the index of the second signal.
        id = QObject::qt_metacall(call, id, args);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod) return id;
        if (id < static_cast<int>(signals_.size())) owner_.relay(signals_[static_cast<std::size_t>(id)], args);
        return -1;
    }

private:
    Action_creator& owner_;
    std::vector<int> signals_;
};

QJSValue to_js(QJSEngine& engine, int type, void* value) {
    // A QVariant argument is converted as it stands, since the last line would treat it as raw
    // data of another type. A QJSValue needs no conversion.
    if (type == QMetaType::QVariant) return engine.toScriptValue(*static_cast<QVariant*>(value));
    if (type == qMetaTypeId<QJSValue>()) return *static_cast<QJSValue*>(value);
    return engine.toScriptValue(QVariant(type, value));
}

} // namespace

Action_creator::Action_creator(QObject* parent) : QObject(parent) {}

Action_creator::~Action_creator() = default;

void Action_creator::componentComplete() {
    auto relay = std::make_unique<Signal_relay>(*this);
    const QMetaObject* meta = metaObject();
    QSet<int> notifiers;
    // Starts after the C++ properties. A property without a change signal adds -1, which matches
    // no method index.
    for (int i = staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        notifiers.insert(meta->property(i).notifySignalIndex());
    for (int i = staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() != QMetaMethod::Signal || notifiers.contains(i)) continue;
        relay->listen_to(i);
    }
    // Replacing an earlier relay destroys it and its connections, so a signal is not relayed
    // twice.
    relay_ = std::move(relay);
}

void Action_creator::relay(int signal_index, void** args) {
    QQmlEngine* engine = qmlEngine(this);
    // Without an engine this is null too, so the engine is not used below unless it exists.
    App_dispatcher* dispatcher = App_dispatcher::of(engine);
    if (dispatcher == nullptr) {
        qWarning("ActionCreator: no AppDispatcher for this object's engine; action dropped");
        return;
    }
    const QMetaMethod method = metaObject()->method(signal_index);
    const QList<QByteArray> names = method.parameterNames();
    QJSValue message = engine->newObject();
    // Parameter i is at args[i + 1]: for foo(a, b), a comes from args[1] and b from args[2].
    for (int i = 0; i < method.parameterCount(); ++i)
        message.setProperty(QString::fromUtf8(names.value(i)), to_js(*engine, method.parameterType(i), args[i + 1]));
    dispatcher->dispatch(QString::fromLatin1(method.name()), message);
}

} // namespace tavin::gui::flux
