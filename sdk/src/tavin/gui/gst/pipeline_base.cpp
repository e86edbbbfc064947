/*
 * Runs a GStreamer pipeline from a dedicated thread that iterates a private GLib context. Bus
 * messages are dispatched inside that loop and reach sv_handle_message through the hooks; it takes
 * the pipeline to NULL on an error or end of stream and records in restart_pending whether to play
 * again. The loop acts on that once the pipeline rests in NULL: it waits and replays, or it ends.
 * stop works from the outside through the stopping flag, a condition variable and a context
 * wakeup, and then joins the thread. Both run and stop hold stop_mutex throughout.
 */
#include "tavin/gui/gst/pipeline_base.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <gst/gst.h>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"

GST_DEBUG_CATEGORY_STATIC(tvs_base);
#define GST_CAT_DEFAULT tvs_base

namespace tavin::gui::gst {
namespace detail {

namespace {

// The logging macros here write to this category, so the constructor registers it before the
// pipeline is made. The once flag is shared by all runners in the process.
void init_debug_category() {
    static std::once_flag once;
    std::call_once(once, [] { GST_DEBUG_CATEGORY_INIT(tvs_base, "tvs_base", 0, "Tavin pipeline base debugging"); });
}

struct Context_unref {
    void operator()(GMainContext* context) const noexcept { g_main_context_unref(context); }
};

// How long stop lets a pipeline end by itself before it is forced to NULL.
constexpr std::chrono::seconds stop_grace{1};

} // namespace

struct Pipeline_runner::State {
    Pipeline_hooks& hooks;
    // Read by the loop between iterations, written by stop and by the bus
    // handler on the runner's thread.
    std::atomic<bool> running{false};
    // Read by stop alone, to leave out its warning when an end of stream was handled.
    std::atomic<bool> eos_received{false};
    // Set by sv_handle_message while no stop is under way; cleared by the loop after it has asked
    // for PLAYING again.
    std::atomic<bool> restart_pending{false};
    // Atomic for reads without a lock, yet written under wait_mutex so that a thread about to
    // sleep on wake cannot miss the change.
    std::atomic<bool> stopping{false};
    Bus_ptr bus;  // the runner's thread only
    GThread* thread = nullptr;  // under stop_mutex (run takes it too)
    std::unique_ptr<GMainContext, Context_unref> context;
    Element_ptr pipeline;
    const int run_budget;
    const std::chrono::microseconds restart_delay;
    std::mutex stop_mutex;
    // Wakes the restart wait and tells stop that the thread has ended.
    std::mutex wait_mutex;
    std::condition_variable wake;
    bool thread_ended = false;  // under wait_mutex

    State(Pipeline_hooks& hooks_, int budget, std::chrono::microseconds delay)
        : hooks(hooks_), context(g_main_context_new()), run_budget(budget), restart_delay(delay) {}

    // With the default timeout of 0 this does not wait for a state change. A pending value of
    // GST_STATE_VOID_PENDING means no change is in progress, so callers test both values to tell a
    // pipeline at rest from one on its way.
    GstState current_state(GstState* pending, GstClockTime timeout = 0) const {
        GstState current = GST_STATE_VOID_PENDING;
        gst_element_get_state(pipeline.get(), &current, pending, timeout);
        return current;
    }

    // False when stop asked to end during the wait.
    bool wait_before_restart() {
        std::unique_lock lock(wait_mutex);
        return !wake.wait_for(lock, restart_delay, [this] { return stopping.load(); });
    }

    // Dispatches what is ready; true when anything was.
    bool drain() {
        // FALSE keeps the iteration from blocking, so the loop ends as soon as nothing is ready.
        bool any = false;
        while (g_main_context_iteration(context.get(), FALSE)) {
            any = true;
            g_thread_yield();
        }
        return any;
    }

    void loop();
};

namespace {

gboolean on_bus_message(GstBus*, GstMessage* message, gpointer data) {
    auto* hooks = static_cast<Pipeline_hooks*>(data);
    // The hook may keep the message beyond the call.
    Message_ptr held(message);
    // Returning FALSE makes GLib remove the watch, after which no further bus message would reach
    // the hook in this run.
    return hooks->hook_handle_message(message) ? TRUE : FALSE;
}

gpointer thread_body(gpointer data) {
    static_cast<Pipeline_runner::State*>(data)->loop();
    return nullptr;
}

} // namespace

void Pipeline_runner::State::loop() {
    GST_INFO("PIPELINE_BASE - BEGIN OF THREAD");
    g_main_context_push_thread_default(context.get());

    bus = Bus_ptr::adopt(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
    // The end of an earlier run left the bus flushing.
    gst_bus_set_flushing(bus.get(), FALSE);
    GSource* watch = gst_bus_create_watch(bus.get());
    // The bus source calls its callback with the three arguments of on_bus_message, not as a plain
    // GSourceFunc; the cast only satisfies the parameter type.
    g_source_set_callback(watch, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(on_bus_message)),
                          &hooks, nullptr);
    // Attached to the private context, the watch is dispatched by the iterations below, which is
    // what keeps the message hook on this thread.
    g_source_attach(watch, context.get());

    // A failed init leaves running false: the loop is skipped and the cleanup below still runs.
    bool started = hooks.hook_has_init() ? hooks.hook_init() : true;
    running = started;
    if (started) {
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
        GST_INFO("PIPELINE_BASE - START");
    } else {
        GST_ERROR("PIPELINE_BASE - INIT FAILED");
    }

    int budget = run_budget;
    while (running) {
        GstState pending = GST_STATE_VOID_PENDING;
        if (current_state(&pending) == GST_STATE_NULL && pending == GST_STATE_VOID_PENDING) {
            // Messages of the way to NULL first: their handlers may play again.
            if (drain()) continue;
            bool allowed = true;
            // With a budget of 3, the first two rests in NULL leave 2 and 1 and may restart; the
            // third leaves 0 and may not. A budget of 0 drops to -1, passes the test, and is not
            // counted down again.
            if (budget >= 0) allowed = --budget != 0;
            if (restart_pending && allowed && !stopping) {
                GST_WARNING("PIPELINE_BASE - Encountered error, restarting");
                // By default a GstPipeline sets its bus flushing on the way to NULL, which
                // discards messages; it is opened again before the next attempt.
                gst_bus_set_flushing(bus.get(), FALSE);
                // If stop cuts the wait short, restart_pending stays set, and the stopping test
                // below ends the run instead.
                if (wait_before_restart()) {
                    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
                    restart_pending = false;
                }
            }
            // The state is read again because the restart above may just have moved the pipeline
            // out of NULL.
            if (current_state(&pending) == GST_STATE_NULL && pending == GST_STATE_VOID_PENDING &&
                (!restart_pending || stopping || !allowed)) {
                GST_INFO("PIPELINE_BASE - Pipeline base wants to stop");
                budget = run_budget;
                running = false;
                break;
            }
        }
        // One blocking iteration (stop wakes it), then whatever else is ready.
        g_main_context_iteration(context.get(), running && !restart_pending);
        g_thread_yield();
        drain();
    }

    GST_INFO("PIPELINE_BASE - STOP");
    gst_bus_set_flushing(bus.get(), TRUE);
    // Destroying detaches the watch from the context; the unref gives back the reference from its
    // creation. Both are needed.
    g_source_destroy(watch);
    g_source_unref(watch);
    g_main_context_pop_thread_default(context.get());
    GST_INFO("PIPELINE_BASE - END OF THREAD");
    {
        std::lock_guard lock(wait_mutex);
        stopping = false;
        thread_ended = true;
    }
    // State is still in use here, after thread_ended is set, so stop must join the thread and not
    // rely on the flag alone.
    wake.notify_all();
}

Pipeline_runner::Pipeline_runner(const std::string& name, int run_budget, std::chrono::microseconds restart_delay,
                                 Pipeline_hooks& hooks)
    : state_(std::make_unique<State>(hooks, run_budget, restart_delay)) {
    init_debug_category();
    // Objects that look up the thread-default context while the pipeline is being made find the
    // runner's context.
    g_main_context_push_thread_default(state_->context.get());
    state_->pipeline = Element_ptr(gst_pipeline_new(name.c_str()));
    g_main_context_pop_thread_default(state_->context.get());
}

// The thread uses the pipeline and the bus, so it is joined before either is released.
Pipeline_runner::~Pipeline_runner() {
    stop();
    state_->pipeline.reset();
    state_->bus.reset();
}

GstElement* Pipeline_runner::pipeline() const noexcept { return state_->pipeline.get(); }

// A thread that ended by itself keeps its handle until stop joins it, so run does nothing until
// stop has been called. After a failed start the handle is null and run can be tried again.
void Pipeline_runner::run() {
    State& s = *state_;
    std::lock_guard lock(s.stop_mutex);
    if (!s.pipeline || s.thread != nullptr) return;
    {
        // A stop that found the thread already ended left its flag set:
        // a new run starts without it.
        std::lock_guard wait_lock(s.wait_mutex);
        s.thread_ended = false;
        s.stopping = false;
    }
    GError* error = nullptr;
    // gst_object_get_name returns a copy, hence the g_free after the thread is created.
    gchar* name = gst_object_get_name(GST_OBJECT(s.pipeline.get()));
    s.thread = g_thread_try_new(name, thread_body, &s, &error);
    g_free(name);
    if (s.thread == nullptr) {
        GST_ERROR("PIPELINE_BASE - cannot start thread: %s", error != nullptr ? error->message : "");
        g_clear_error(&error);
    }
}

// Must not be called from a hook: hooks run on the very thread that is joined here.
void Pipeline_runner::stop() {
    State& s = *state_;
    std::lock_guard lock(s.stop_mutex);
    if (s.thread == nullptr) return;
    {
        std::lock_guard wait_lock(s.wait_mutex);
        s.stopping = true;
    }
    s.wake.notify_all();

    GstState pending = GST_STATE_VOID_PENDING;
    // Sinks report end of stream only in PLAYING, so a pipeline in another state, or between
    // states, goes straight to NULL. After the event, the EOS message comes back through
    // sv_handle_message, which sets NULL and lets the loop end.
    if (s.current_state(&pending) == GST_STATE_PLAYING && pending == GST_STATE_VOID_PENDING) {
        GST_INFO("PIPELINE_BASE - stopping the pipeline [EOS]");
        gst_element_send_event(s.pipeline.get(), gst_event_new_eos());
    } else {
        GST_INFO("PIPELINE_BASE - stopping the pipeline [GST_STATE_NULL]");
        gst_element_set_state(s.pipeline.get(), GST_STATE_NULL);
    }
    // The loop may be blocked in an iteration, and the change to NULL need not produce a message
    // that wakes it.
    g_main_context_wakeup(s.context.get());

    // The end of stream travels through the pipeline (a muxer finishes its
    // file); a pipeline that does not end by itself in time is forced.
    bool ended = false;
    {
        std::unique_lock wait_lock(s.wait_mutex);
        ended = s.wake.wait_for(wait_lock, stop_grace, [&s] { return s.thread_ended; });
    }
    if (!ended) {
        // The timeout is in nanoseconds: 200,000 is 0.2 ms, a brief chance for a change in
        // progress to finish.
        GstState current = s.current_state(&pending, 200'000);
        if (current != GST_STATE_NULL && !s.eos_received)
            GST_WARNING("PIPELINE_BASE - stopping takes to long, forcing state to GST_STATE_NULL");
        // Flushing releases streaming threads blocked on data, which the change to NULL would
        // otherwise have to wait for.
        gst_element_send_event(s.pipeline.get(), gst_event_new_flush_start());
        gst_element_set_state(s.pipeline.get(), GST_STATE_NULL);
        s.running = false;
        g_main_context_wakeup(s.context.get());
    }
    GST_INFO("PIPELINE_BASE - Pipeline stopped. joining thread");
    g_thread_join(s.thread);
    s.thread = nullptr;
}

bool Pipeline_runner::sv_handle_message(GstMessage* message) {
    State& s = *state_;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        // An end of stream counts as expected only after stop has set stopping; otherwise it is
        // treated like an error and leads to a restart.
        s.restart_pending = !s.stopping;
        if (s.restart_pending) GST_ERROR("PIPELINE_BASE - Got an unexpected eos, restarting the pipeline");
        else GST_INFO("PIPELINE_BASE - Got an eos, stopping the pipeline");
        gst_element_send_event(s.pipeline.get(), gst_event_new_flush_start());
        s.eos_received = true;
        gst_element_set_state(s.pipeline.get(), GST_STATE_NULL);
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        // Parsing hands out an error and a debug string that belong to the caller; both are freed
        // below.
        gst_message_parse_error(message, &error, &debug);
        const char* source = GST_MESSAGE_SRC_NAME(message);
        if (error != nullptr) GST_ERROR("Got error from (%s), restarting pipeline: %s\n", source, error->message);
        if (debug != nullptr) GST_DEBUG("Debug details (%s): %s\n", source, debug);
        g_clear_error(&error);
        g_free(debug);
        gst_element_set_state(s.pipeline.get(), GST_STATE_NULL);
        // Set after the change to NULL, which is early enough when called from the bus watch: the
        // loop looks at the flag once the handler has returned.
        s.restart_pending = !s.stopping;
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace detail

namespace {

// Hands the result through so that both link functions can return it directly; a is the upstream
// element, b the downstream one.
bool report_link(bool linked, GstElement* a, GstElement* b) {
    if (!linked) {
        log::Entry(log::Severity::Warning)
            .write(format(Text::format("Failed to link sink %s and source %s."), GST_ELEMENT_NAME(b),
                          GST_ELEMENT_NAME(a)));
    }
    return linked;
}

} // namespace

bool link_elements(GstElement* a, GstElement* b) { return report_link(gst_element_link(a, b), a, b); }

bool link_elements_filtered(GstElement* a, GstElement* b, GstCaps* caps) {
    return report_link(gst_element_link_filtered(a, b, caps), a, b);
}

} // namespace tavin::gui::gst
