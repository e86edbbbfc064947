#pragma once
// tavin::gui::gst::Pipeline_base: the runner of every GStreamer pipeline of
// the program. It owns one pipeline, a GLib main context and, while it runs,
// a thread of its own that watches the pipeline's bus through that context,
// plays the pipeline, restarts it after an error or an unexpected end of
// stream (at most run budget - 1 times per run; a budget of 0 or less
// restarts for ever), and ends when the pipeline rests in NULL with no
// restart pending.
//
// The derived class (CRTP) may supply two hooks, both called on the
// runner's thread:
//   bool init();                          // builds the elements; false ends the run
//   bool handle_message(GstMessage* m);   // the bus watch; calls sv_handle_message first
// A derived class with bus handling of its own calls stop() first in its
// destructor, so that the thread never runs a hook of a destroyed object.
//
// Diagnostics go to GStreamer's debug log, category "tvs_base".
//
// run and stop may be called from any thread; stop is serialised, always
// returns (it wakes the thread, and a restart wait ends early) and joins
// the thread, after which run may start a new one with the full budget.

#include <chrono>
#include <memory>
#include <string>
#include <type_traits>

#include "tavin/gui/gst/gst_object_context.h"
#include "tavin/run/runnable.h"

namespace tavin::gui::gst {

namespace detail {

// What the runner calls on its thread.
class Pipeline_hooks {
public:
    // Named apart from the derived class's hooks, which they call.
    virtual bool hook_has_init() const = 0;
    virtual bool hook_init() = 0;
    virtual bool hook_handle_message(GstMessage* message) = 0;

protected:
    ~Pipeline_hooks() = default;
};

// The runner itself, apart from the template. Do not use directly.
class Pipeline_runner {
public:
    Pipeline_runner(const std::string& name, int run_budget, std::chrono::microseconds restart_delay,
                    Pipeline_hooks& hooks);
    ~Pipeline_runner();
    Pipeline_runner(const Pipeline_runner&) = delete;
    Pipeline_runner& operator=(const Pipeline_runner&) = delete;

    void run();
    void stop();
    bool sv_handle_message(GstMessage* message);
    GstElement* pipeline() const noexcept;

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace detail

inline constexpr std::chrono::microseconds default_restart_delay = std::chrono::seconds(20);

template <typename Derived, typename Base = run::Runnable>
class Pipeline_base : public Base, private detail::Pipeline_hooks {
public:
    // Makes the empty pipeline of that name; starts no thread.
    Pipeline_base(const std::string& name, int run_budget,
                  std::chrono::microseconds restart_delay = default_restart_delay)
        : runner_(name, run_budget, restart_delay, *this) {}
    ~Pipeline_base() override { runner_.stop(); }

    int type() const override { return run::Runnable::non_blocking; }
    // Starts the thread unless one exists; returns at once.
    void run() override { runner_.run(); }
    // Ends the run and joins the thread; nothing without a thread.
    void stop() override { runner_.stop(); }

    // The GstPipeline (as an element); never null.
    GstElement* pipeline() const noexcept { return runner_.pipeline(); }

    // The runner's own handling of errors and ends of stream; always true.
    bool sv_handle_message(GstMessage* message) { return runner_.sv_handle_message(message); }

private:
    bool hook_has_init() const override {
        return requires(Derived& derived) { derived.init(); };
    }
    bool hook_init() override {
        if constexpr (requires(Derived& derived) { derived.init(); }) return static_cast<Derived*>(this)->init();
        else return true;
    }
    bool hook_handle_message(GstMessage* message) override {
        if constexpr (requires(Derived& derived) { derived.handle_message(message); })
            return static_cast<Derived*>(this)->handle_message(message);
        else return sv_handle_message(message);
    }

    detail::Pipeline_runner runner_;
};

// Link a to b (through a caps filter); on failure log Warning "Failed to
// link sink %s and source %s." with b's name first and return false.
bool link_elements(GstElement* a, GstElement* b);
bool link_elements_filtered(GstElement* a, GstElement* b, GstCaps* caps);

} // namespace tavin::gui::gst
