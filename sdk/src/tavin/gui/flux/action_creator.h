#pragma once
// tavin::gui::flux::Action_creator: the QML type "ActionCreator". Each
// signal declared on it in QML becomes an action: calling `foo(a, b)`
// dispatches "foo" through the engine's App_dispatcher with the message
// {a: …, b: …}, one property per parameter named after it (an empty object
// for a signal without parameters). Handlers connected to the signal in
// QML still run. The signals are looked up once, when the object is
// complete; change signals of QML properties are not actions.
// GUI thread only.

#include <memory>

#include <QObject>
#include <QQmlParserStatus>

namespace tavin::gui::flux {

class Action_creator : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
public:
    explicit Action_creator(QObject* parent = nullptr);
    ~Action_creator() override;

    void classBegin() override {}
    void componentComplete() override;

    // Dispatches the action of the signal at `signal_index` of this
    // object's meta-object with the signal's argument pointers (`args[0]`
    // is the unused return value).
    void relay(int signal_index, void** args);

private:
    std::unique_ptr<QObject> relay_;
};

} // namespace tavin::gui::flux
