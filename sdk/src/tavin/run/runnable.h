#pragma once
// tavin::run::Runnable: a unit of work with a kind, a run and a stop.
// Runnables are started on the process thread pool through runners
// (run::Runnable_runner), which stop them when destroyed.

namespace tavin::run {

class Runnable {
public:
    // Occupies a thread for the whole of run().
    static constexpr int blocking = 0;
    // run() returns soon.
    static constexpr int non_blocking = 1;

    virtual ~Runnable() = default;
    // blocking or non_blocking.
    virtual int type() const = 0;
    // Does the work; a blocking runnable returns only after stop().
    virtual void run() = 0;
    // Asks run() to end. Called from inside run(), on its own thread, it
    // must not wait for run() to end (a runner destroyed there calls it).
    virtual void stop() = 0;
};

} // namespace tavin::run
