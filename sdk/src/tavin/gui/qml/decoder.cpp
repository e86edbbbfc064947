#include "tavin/gui/qml/decoder.h"

#include <chrono>
#include <vector>

#include <QQuickItem>
#include <QVariant>

#include <gst/gst.h>

#include "tavin/core/text.h"
#include "tavin/gui/gst/key_frame_wait.h"
#include "tavin/log/entry.h"

namespace tavin::gui::qml {

namespace {

// decodebin's answers to "autoplug-select" (its GstAutoplugSelectResult).
enum Autoplug_select_result { autoplug_select_try = 0, autoplug_select_expose = 1, autoplug_select_skip = 2 };

int on_autoplug_select(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer data) {
    const auto* plugin = static_cast<const std::string*>(data);
    if (plugin->empty()) return autoplug_select_try;
    const gchar* name = gst_plugin_feature_get_plugin_name(GST_PLUGIN_FEATURE(factory));
    return name != nullptr && *plugin == name ? autoplug_select_try : autoplug_select_skip;
}

void on_pad_added(GstElement*, GstPad* pad, gpointer data) {
    auto* glsinkbin = static_cast<GstElement*>(data);
    if (GST_PAD_DIRECTION(pad) == GST_PAD_SINK || glsinkbin == nullptr) return;
    GstPad* sink = gst_element_get_static_pad(glsinkbin, "sink");
    if (sink == nullptr) return;
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

gui::gst::Element_ptr make(const char* factory, const std::string& name) {
    gui::gst::Element_ptr element(gst_element_factory_make(factory, name.c_str()));
    if (!element)
        log::Entry(log::Severity::Error)
            .write(format(Text::format("Cannot make element '%s' of factory '%s'."), name, factory));
    return element;
}

// The application message that wakes the runner's thread for waiting actions.
constexpr const char* wake_name = "tavin-decoder-actions";

// How long remove_branch waits for the runner's thread to take a branch out.
constexpr std::chrono::seconds removal_deadline{5};

} // namespace


Decoder::Decoder() : Decoder("Gstreamer Decoder pipeline", std::string()) {}

Decoder::Decoder(const std::string& name, const std::string& decoder_plugin)
    : Pipeline_base(name, 5), decoder_plugin_(decoder_plugin) {
    // A pipeline flushes its bus on READY to NULL (an error or an end of
    // stream): a wake posted just then would be gone, and its actions would
    // wait for the next state change. The runner flushes the bus itself
    // when its thread ends.
    gst_pipeline_set_auto_flush_bus(GST_PIPELINE(pipeline()), FALSE);
    run();
}

Decoder::~Decoder() {
    // No action moves the pipeline while it stops, and no removal waits
    // for a thread that is ending.
    closing_ = true;
    {
        std::lock_guard lock(mutex_);
        halted_ = true;
    }
    removal_ran_.notify_all();
    // The thread runs the actions: it ends before the branches and the
    // waiting actions go.
    stop();
}

void Decoder::wake() {
    if (wake_posted_.exchange(true, std::memory_order_acq_rel)) return;
    const auto bus = gui::gst::Bus_ptr::adopt(gst_element_get_bus(pipeline()));
    // Refused only by a flushing bus, once the runner's thread has ended.
    if (!gst_bus_post(bus.get(), gst_message_new_application(GST_OBJECT(pipeline()), gst_structure_new_empty(wake_name))))
        wake_posted_.store(false, std::memory_order_release);
}

void Decoder::add_branch(const gui::gst::Element_ptr& source, QQuickItem* item) {
    // A sink whose item has not drawn yet has no GL context to share: on
    // its way to READY it fails "Could not initialize window system", and
    // the error restarts the whole pipeline, every item dark until then.
    if (item == nullptr || !item->property("itemInitialized").toBool()) {
        log::Entry(log::Severity::Warning)
            .write(Text::format("A video item that has not drawn yet gets no decoder branch."));
        return;
    }
    // Named when its branch is made.
    gui::gst::Element_ptr sink(gst_element_factory_make("qmlglsink", nullptr));
    if (!sink)
        log::Entry(log::Severity::Error).write(Text::format("Cannot make an element of factory 'qmlglsink'."));
    // A sink brought to READY without its widget fails the whole pipeline.
    // The source stamps each frame with the time it came, so the clock can
    // only hold a frame back by the pipeline's latency and throw away one
    // decoded later than that (and make the decoder throw away more): a
    // live picture is shown as soon as it is ready.
    else
        g_object_set(sink.get(), "widget", static_cast<gpointer>(item), "sync", FALSE, nullptr);
    {
        std::lock_guard lock(mutex_);
        // One more is dropped, its sink released below.
        if (waiting_adds_ == add_capacity) return;
        waiting_.push_back(Action{Action_kind::add, source, item, std::move(sink), 0});
        ++waiting_adds_;
    }
    wake();
}

void Decoder::remove_branch(const gui::gst::Element_ptr& source, QQuickItem* item) {
    std::vector<Action> cancelled;  // released outside the lock
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (it->item != item) {
                ++it;
            } else if (it->kind == Action_kind::add) {
                cancelled.push_back(std::move(*it));
                it = waiting_.erase(it);
                --waiting_adds_;
            } else {
                // A removal still waiting takes out whatever its item has.
                ticket = it->ticket;
                ++it;
            }
        }
        if (ticket == 0 && placed_.count(item) != 0) {
            ticket = ++next_ticket_;
            waiting_.push_back(Action{Action_kind::remove, source, item, {}, ticket});
        }
    }
    cancelled.clear();
    // Nothing was made for the item, nor is being made.
    if (ticket == 0) return;
    wake();
    bool ran = false;
    {
        std::unique_lock lock(mutex_);
        ran = removal_ran_.wait_for(lock, removal_deadline, [&] { return removed_ >= ticket || halted_; });
    }
    if (!ran)
        log::Entry(log::Severity::Warning)
            .write(Text::format("A decoder branch is still waiting to be removed after 5 s."));
}

bool Decoder::halting() const {
    GstElement* element = pipeline();
    GST_OBJECT_LOCK(element);
    const bool halting = GST_STATE_TARGET(element) == GST_STATE_NULL;
    GST_OBJECT_UNLOCK(element);
    return halting;
}

void Decoder::set_halted(bool halted) {
    {
        std::lock_guard lock(mutex_);
        if (halted_ == halted) return;
        halted_ = halted;
    }
    if (halted) removal_ran_.notify_all();
}

bool Decoder::handle_message(GstMessage* message) {
    sv_handle_message(message);
    const bool own = GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline());
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS:
        // The runner has set NULL; until it plays again, removals are not
        // waited for.
        set_halted(halting());
        break;
    case GST_MESSAGE_STATE_CHANGED:
        if (!own) break;
        set_halted(halting());
        run_waiting();
        break;
    case GST_MESSAGE_APPLICATION:
        if (own && gst_message_has_name(message, wake_name)) run_waiting();
        break;
    default:
        break;
    }
    return true;
}

void Decoder::run_waiting() {
    // Cleared before the queue is read: an action queued from now on posts
    // a wake of its own.
    wake_posted_.exchange(false, std::memory_order_acq_rel);
    if (closing_) return;
    bool moved_down = false;
    for (;;) {
        std::deque<Action> batch;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty()) break;
            batch.swap(waiting_);
            waiting_adds_ = 0;
            // From here a removal of the item waits for this addition.
            for (const Action& action : batch)
                if (action.kind == Action_kind::add) placed_.insert(action.item);
        }
        // Branches join and leave a pipeline that does not stream: a live
        // source joining a pipeline on its way to PLAYING stays PAUSED and
        // no sink ever prerolls. Going down is synchronous. A pipeline
        // heading for NULL (before the runner's restart) takes them where
        // it is.
        if (!moved_down && !halting()) {
            if (gst_element_set_state(pipeline(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
                log::Entry(log::Severity::Warning)
                    .write(Text::format("The decoder pipeline did not go to READY for its branches."));
            moved_down = true;
        }
        std::uint64_t ticket = 0;
        for (Action& action : batch) {
            if (action.kind == Action_kind::add) {
                run_add(action);
            } else {
                run_remove(action);
                ticket = action.ticket;
            }
        }
        {
            std::lock_guard lock(mutex_);
            for (const Action& action : batch)
                if (branches_.count(action.item) == 0) placed_.erase(action.item);
            // Tickets are handed out in the order of the queue.
            if (ticket != 0) removed_ = ticket;
        }
        if (ticket != 0) removal_ran_.notify_all();
    }
    if (moved_down && !closing_ && !halting()) gst_element_set_state(pipeline(), GST_STATE_PLAYING);
}

void Decoder::run_add(Action& action) {
    const std::string n = std::to_string(++branch_count_);
    GstElement* source = action.source.get();
    // The item shows its stream already: adding its elements again would
    // connect the decodebin twice and swap the sink of a playing glsinkbin.
    if (branches_.count(action.item) != 0) return;
    Branch made{make("queue", "queue" + n), make("decodebin", "decoder_" + n), make("glsinkbin", "glsinkbin_" + n),
                std::move(action.sink)};
    if (made.sink) gst_object_set_name(GST_OBJECT(made.sink.get()), ("sink_" + n).c_str());
    // A branch without all its elements cannot show anything: dropped.
    if (!source || !made.queue || !made.decodebin || !made.glsinkbin || !made.sink) return;
    const auto found = branches_.emplace(action.item, std::move(made)).first;
    Branch& branch = found->second;
    // Set up before they join the pipeline: a sink brought to READY
    // without its widget fails the whole pipeline.
    g_signal_connect(branch.decodebin.get(), "autoplug-select", G_CALLBACK(on_autoplug_select), &decoder_plugin_);
    g_signal_connect(branch.decodebin.get(), "pad-added", G_CALLBACK(on_pad_added), branch.glsinkbin.get());
    gui::gst::wait_for_key_frames(branch.decodebin.get());
    g_object_set(branch.glsinkbin.get(), "sink", branch.sink.get(), nullptr);
    GstBin* bin = GST_BIN(pipeline());
    if (gst_bin_add(bin, source) && gst_bin_add(bin, branch.queue.get()) && gst_bin_add(bin, branch.decodebin.get()))
        gst_bin_add(bin, branch.glsinkbin.get());
    // Linked before their states follow the pipeline's: a source that
    // plays unlinked fails with "not-linked" and restarts every branch.
    // Downstream first: a source that starts before its queue pushes into
    // a flushing pad and pauses for good.
    gui::gst::link_elements(source, branch.queue.get());
    gui::gst::link_elements(branch.queue.get(), branch.decodebin.get());
    gst_element_sync_state_with_parent(branch.glsinkbin.get());
    gst_element_sync_state_with_parent(branch.sink.get());
    gst_element_sync_state_with_parent(branch.decodebin.get());
    gst_element_sync_state_with_parent(branch.queue.get());
    gst_element_sync_state_with_parent(source);
}

void Decoder::run_remove(Action& action) {
    const auto found = branches_.find(action.item);
    if (found == branches_.end()) return;
    Branch& branch = found->second;
    GstElement* source = action.source.get();
    GstElement* elements[] = {source, branch.queue.get(), branch.decodebin.get(), branch.glsinkbin.get()};
    for (GstElement* element : elements)
        if (element != nullptr) gst_element_set_state(element, GST_STATE_NULL);
    GstBin* bin = GST_BIN(pipeline());
    for (GstElement* element : elements)
        if (element == nullptr || !gst_bin_remove(bin, element)) break;
    branches_.erase(found);
}

} // namespace tavin::gui::qml
