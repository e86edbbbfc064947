#pragma once
// tavin::util::Period_timer: emits the current time of its clock once per
// period, on a pool thread of its own. The first emission comes as soon as
// that thread starts. Receivers run one after another in connection order
// on the timer's thread; one that throws a standard exception does not stop
// the others or the timer.
//
//   util::Period_timer timer(std::make_shared<time::Utc_clock>(), 0.25);
//   auto c = timer.signal().connect([](const boost::posix_time::ptime& now) { ... });

#include <memory>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/signals2/signal.hpp>

#include "tavin/core/catching_combiner.h"
#include "tavin/time/clock.h"

namespace tavin::run {
class Runnable_runner;
} // namespace tavin::run

namespace tavin::ext::bst::asio {
class Io_service_context;
} // namespace tavin::ext::bst::asio

namespace tavin::util {

class Period_timer {
public:
    using Signal = boost::signals2::signal<void(const boost::posix_time::ptime&), tavin::detail::Catching_combiner<void>>;

    // Runs on the process thread pool. Throws Invalid_pointer for an empty
    // clock, Bad_cast_to for a period that gives no valid tick count.
    Period_timer(std::shared_ptr<time::Clock> clock, double period);
    // Runs on the given pool.
    Period_timer(std::shared_ptr<time::Clock> clock, double period,
                 std::shared_ptr<ext::bst::asio::Io_service_context> pool);
    // Stops the loop, waiting for an emission under way; one that has not
    // begun yet never runs. Not from inside one of its own receivers: the
    // emission under way would outlive the timer.
    ~Period_timer();

    Period_timer(const Period_timer&) = delete;
    Period_timer& operator=(const Period_timer&) = delete;

    Signal& signal() noexcept { return signal_; }

private:
    struct Runnable;

    Signal signal_;
    std::shared_ptr<time::Clock> clock_;
    std::shared_ptr<ext::bst::asio::Io_service_context> pool_;
    std::shared_ptr<Runnable> runnable_;
    std::unique_ptr<run::Runnable_runner> runner_;
};

} // namespace tavin::util
