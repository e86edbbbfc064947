#pragma once
// tavin::run::Single_shot_runnable: a blocking runnable whose loop runs one
// step, the shot, and ends. A long shot polls a predicate that turns false
// as soon as stop() has been asked.
//
//   auto job = run::make_simple_single_shot_runnable([](const std::function<bool()>& go_on) {
//       while (go_on() && more()) work();
//   });

#include <functional>
#include <memory>
#include <utility>

#include "tavin/run/blocking_runnable.h"

namespace tavin::run {

template <typename Base = Runnable, typename Mutex = std::mutex, typename Lock = std::unique_lock<std::mutex>,
          typename Condition = std::condition_variable>
class Single_shot_runnable : public Blocking_runnable<Base, Mutex, Lock, Condition> {
    using Blocking = Blocking_runnable<Base, Mutex, Lock, Condition>;

public:
    using Blocking::Blocking;

protected:
    virtual void shot() = 0;

    void step() override {
        shot();
        this->end_loop();
    }
};

template <typename Predicate = std::function<bool()>,
          typename Shot_function = std::function<void(const std::function<bool()>&)>,
          typename Base = Single_shot_runnable<>>
class Simple_single_shot_runnable : public Base {
public:
    // The predicate handed to the shot reads this runnable's own
    // keep-running flag.
    explicit Simple_single_shot_runnable(Shot_function shot_function, double period = 0.0, double tick_length = 0.1,
                                         int start_mode = Base::start_at_once)
        : Base(period, tick_length, start_mode),
          predicate_([this] { return this->keep_running(); }),
          shot_function_(std::move(shot_function)) {}

protected:
    void shot() override { shot_function_(predicate_); }

private:
    Predicate predicate_;
    Shot_function shot_function_;
};

inline std::shared_ptr<Simple_single_shot_runnable<>> make_simple_single_shot_runnable(
    std::function<void(const std::function<bool()>&)> shot) {
    return std::make_shared<Simple_single_shot_runnable<>>(std::move(shot));
}

} // namespace tavin::run
