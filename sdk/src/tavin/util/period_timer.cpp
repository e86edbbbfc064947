#include "tavin/util/period_timer.h"

#include "tavin/core/exception.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/run/runnable_runner.h"
#include "tavin/run/simple_blocking_runnable.h"

namespace tavin::util {

struct Period_timer::Runnable : run::Simple_blocking_runnable<> {
    using Simple_blocking_runnable::Simple_blocking_runnable;
};

Period_timer::Period_timer(std::shared_ptr<time::Clock> clock, double period)
    : Period_timer(std::move(clock), period, ext::bst::asio::Io_service_context::instance()) {}

Period_timer::Period_timer(std::shared_ptr<time::Clock> clock, double period,
                           std::shared_ptr<ext::bst::asio::Io_service_context> pool)
    : clock_(check_pointer(std::move(clock))), pool_(check_pointer(std::move(pool))) {
    runnable_ = std::make_shared<Runnable>(period, 0.1, run::Blocking_runnable<>::start_at_once,
                                           [this] { signal_(clock_->now()); });
    runner_ = pool_->make_runner(runnable_, 1);
}

Period_timer::~Period_timer() {
    // The runner keeps a loop that has not begun from ever starting and
    // stops one that has, so no emission reaches a half-destroyed timer.
    runner_.reset();
}

} // namespace tavin::util
