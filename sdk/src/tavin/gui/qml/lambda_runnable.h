#pragma once
// tavin::gui::qml::Lambda_runnable: a QRunnable that runs a function; the
// pool deletes it after the run.

#include <atomic>
#include <functional>
#include <utility>

#include <QRunnable>

namespace tavin::gui::qml {

class Lambda_runnable : public QRunnable {
public:
    explicit Lambda_runnable(std::function<void()> function) : function_(std::move(function)) {
        setAutoDelete(true);
        made_.store(true, std::memory_order_release);
    }
    void run() override {
        // The pool's queue is a Qt lock the thread checker cannot see: the
        // pair shows it that the function was made before it runs.
        (void)made_.load(std::memory_order_acquire);
        function_();
    }

private:
    std::function<void()> function_;
    std::atomic<bool> made_{false};
};

} // namespace tavin::gui::qml
