#pragma once
// tavin::run::Simple_blocking_runnable: a blocking runnable made of a step
// function and optional set-up and tear-down functions.
//
//   auto ticker = run::make_simple_blocking_runnable([&] { poll(); }, 0.5);
//   auto runner = pool.make_runner(ticker, 1);   // polls every 0.5 s

#include <functional>
#include <memory>
#include <utility>

#include "tavin/run/blocking_runnable.h"

namespace tavin::run {

template <typename Step_function = std::function<void()>, typename Base = Blocking_runnable<>>
class Simple_blocking_runnable : public Base {
public:
    Simple_blocking_runnable(double period, double tick_length, int start_mode, Step_function step_function,
                             std::function<bool()> set_up_function = {},
                             std::function<void()> tear_down_function = {})
        : Base(period, tick_length, start_mode),
          step_function_(std::move(step_function)),
          set_up_function_(std::move(set_up_function)),
          tear_down_function_(std::move(tear_down_function)) {}

protected:
    // An empty step function throws std::bad_function_call, which ends run().
    void step() override { step_function_(); }
    bool set_up() override { return set_up_function_ ? set_up_function_() : true; }
    void tear_down() override {
        if (tear_down_function_) tear_down_function_();
    }

private:
    Step_function step_function_;
    std::function<bool()> set_up_function_;
    std::function<void()> tear_down_function_;
};

// Tick length 0.1 s, first step at once, no set-up or tear-down.
inline std::shared_ptr<Simple_blocking_runnable<>> make_simple_blocking_runnable(std::function<void()> step,
                                                                                 double period) {
    return std::make_shared<Simple_blocking_runnable<>>(period, 0.1, Blocking_runnable<>::start_at_once,
                                                        std::move(step));
}

} // namespace tavin::run
