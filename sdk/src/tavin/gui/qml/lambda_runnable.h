#pragma once
// tavin::gui::qml::Lambda_runnable: a QRunnable that runs a function; the
// pool deletes it after the run.

#include <functional>
#include <utility>

#include <QRunnable>

namespace tavin::gui::qml {

class Lambda_runnable : public QRunnable {
public:
    explicit Lambda_runnable(std::function<void()> function) : function_(std::move(function)) { setAutoDelete(true); }
    void run() override { function_(); }

private:
    std::function<void()> function_;
};

} // namespace tavin::gui::qml
