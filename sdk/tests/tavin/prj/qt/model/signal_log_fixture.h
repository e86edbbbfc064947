#pragma once
// Records every signal an object's own class declares: a signal with one
// bool argument as "name(true)" or "name(false)", any other as "name". The
// object's own forwarding connections run before the log's, so the entries
// are compared sorted, not in the order the slots saw them.

#include <ostream>

#include <QObject>
#include <QStringList>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tavin::prj::qt::model::test {

class Signal_log : public QObject {
    Q_OBJECT
public:
    explicit Signal_log(QObject* watched);

    // The entries so far, sorted; the log is emptied.
    QStringList take();

private Q_SLOTS:
    void on_bool(bool value);
    void on_signal();

private:
    QString name() const;

    QStringList entries_;
};

inline QStringList sorted(QStringList entries)
{
    entries.sort();
    return entries;
}

} // namespace tavin::prj::qt::model::test
