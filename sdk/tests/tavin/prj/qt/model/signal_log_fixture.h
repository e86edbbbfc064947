#pragma once
// A QSignalSpy on every signal an object's own class declares. take()
// lists what they caught, a signal with one bool argument as "name(true)"
// or "name(false)", any other as "name", sorted: spies on different signals
// keep no common order.

#include <memory>
#include <ostream>
#include <vector>

#include <QSignalSpy>
#include <QStringList>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tavin::prj::qt::model::test {

class Signal_log {
public:
    explicit Signal_log(QObject* watched);

    // The signals caught so far, sorted; the spies are emptied.
    QStringList take();

private:
    std::vector<std::unique_ptr<QSignalSpy>> spies_;
    std::vector<QString> names_;
};

inline QStringList sorted(QStringList entries)
{
    entries.sort();
    return entries;
}

} // namespace tavin::prj::qt::model::test
