/*
 * Collects calls in a list under the mutex and empties it in batches on the owner's thread.
 */
#include "tavin/gui/util/posted_calls.h"

#include <exception>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"

namespace tavin::gui::util {

Posted_calls::Posted_calls(QObject* owner) : QObject(owner) {}

void Posted_calls::post(std::function<void()> call) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = waiting_.empty();
        waiting_.push_back(std::move(call));
    }
    // Only the post that finds the list empty schedules a run: three quick posts share one.
    if (first) QMetaObject::invokeMethod(this, "run_waiting", Qt::QueuedConnection);
}

void Posted_calls::run_waiting() {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so the calls run unlocked; a call that posts again would otherwise deadlock.
        calls.swap(waiting_);
    }
    for (const auto& call : calls) {
        try {
            call();
        } catch (const std::exception& error) {
            log::Entry(log::Severity::Error).write(prefix_message(Text("Posted call failed"), Text(error.what())));
        }
    }
}

} // namespace tavin::gui::util
