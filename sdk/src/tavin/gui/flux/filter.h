#pragma once
// tavin::gui::flux::Filter: the QML type "Filter", declared inside a Store.
// It emits `dispatched` (type, message) for the actions whose name equals
// `type`, so a store handles one action per filter:
//     Filter { type: ActionTypes.play; onDispatched: playing = true }
// GUI thread only.

#include <QJSValue>
#include <QObject>
#include <QString>

namespace tavin::gui::flux {

class Filter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString type READ type WRITE set_type NOTIFY typeChanged)
public:
    explicit Filter(QObject* parent = nullptr);
    ~Filter() override;

    const QString& type() const noexcept { return type_; }
    void set_type(const QString& type);

    // Called by the enclosing store for every action it receives.
    void dispatch(const QString& type, const QJSValue& message);

Q_SIGNALS:
    void typeChanged();
    void dispatched(const QString& type, const QJSValue& message);

private:
    QString type_;
};

} // namespace tavin::gui::flux
