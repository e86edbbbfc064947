#pragma once
// tavin::gui::util::Posted_calls: runs calls on the thread of its owner,
// posted from any thread, in order.
//
// The calls wait under a standard mutex and a single queued call, which
// Qt makes by name, runs every call that waits. A functor posted through
// Qt's event queue itself is written on one thread and read on the other
// through synchronisation inside Qt that the thread checker does not see,
// so every such hand-over reads as a race; through this mutex it is seen.
//
// A child of its owner: calls still waiting when the owner goes are
// dropped, as Qt drops the posted events of a deleted receiver. Posting
// must end before the owner is destroyed. The owners post rare events
// (status changes, chosen formats); per-frame posts coalesce before they
// come here.
#include <functional>
#include <mutex>
#include <vector>

#include <QObject>

namespace tavin::gui::util {

class Posted_calls : public QObject {
    Q_OBJECT
public:
    explicit Posted_calls(QObject* owner);

    // Any thread.
    void post(std::function<void()> call);

private:
    Q_INVOKABLE void run_waiting();

    std::mutex mutex_;  // guards waiting_
    std::vector<std::function<void()>> waiting_;
};

} // namespace tavin::gui::util
