#include "tavin/gui/qml/decoder.h"

#include <gst/gst.h>

#include "tavin/core/text.h"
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

constexpr std::uint64_t pack(std::uint32_t index, std::uint32_t tag) {
    return static_cast<std::uint64_t>(tag) << 32 | index;
}

} // namespace

Decoder::Action_stack::Action_stack() : free_(pack(0, 0)), used_(pack(none, 0)) {
    for (std::uint32_t i = 0; i < cell_capacity; ++i)
        nodes_[i].next.store(i + 1 < cell_capacity ? i + 1 : none, std::memory_order_relaxed);
}

bool Decoder::Action_stack::pop_index(std::atomic<std::uint64_t>& head, std::array<Node, cell_capacity>& nodes,
                                      std::uint32_t& index) {
    std::uint64_t old = head.load(std::memory_order_acquire);
    for (;;) {
        index = static_cast<std::uint32_t>(old);
        if (index == none) return false;
        const std::uint32_t next = nodes[index].next.load(std::memory_order_relaxed);
        if (head.compare_exchange_weak(old, pack(next, static_cast<std::uint32_t>(old >> 32) + 1),
                                       std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
}

void Decoder::Action_stack::push_index(std::atomic<std::uint64_t>& head, std::array<Node, cell_capacity>& nodes,
                                       std::uint32_t index) {
    std::uint64_t old = head.load(std::memory_order_relaxed);
    for (;;) {
        nodes[index].next.store(static_cast<std::uint32_t>(old), std::memory_order_relaxed);
        if (head.compare_exchange_weak(old, pack(index, static_cast<std::uint32_t>(old >> 32) + 1),
                                       std::memory_order_acq_rel, std::memory_order_relaxed))
            return;
    }
}

bool Decoder::Action_stack::push(Action&& action) {
    std::uint32_t index = none;
    if (!pop_index(free_, nodes_, index)) {
        action = Action{};
        return false;
    }
    nodes_[index].action = std::move(action);
    push_index(used_, nodes_, index);
    return true;
}

bool Decoder::Action_stack::pop(Action& action) {
    std::uint32_t index = none;
    if (!pop_index(used_, nodes_, index)) return false;
    action = std::move(nodes_[index].action);
    nodes_[index].action = Action{};
    push_index(free_, nodes_, index);
    return true;
}

Decoder::Decoder() : Decoder("Gstreamer Decoder pipeline", std::string()) {}

Decoder::Decoder(const std::string& name, const std::string& decoder_plugin)
    : Pipeline_base(name, 5), decoder_plugin_(decoder_plugin) {
    // A removal sets NULL from the caller's thread and runs on the message
    // of READY on that way; a pipeline flushes its bus on READY to NULL, so
    // the message would be gone before this thread read it, the branch
    // would stay and the pipeline would rest in NULL with every item dark.
    // The runner flushes the bus itself when its thread ends.
    gst_pipeline_set_auto_flush_bus(GST_PIPELINE(pipeline()), FALSE);
    run();
}

Decoder::~Decoder() {
    // The thread runs the actions: it ends before the branches and the
    // waiting actions go.
    stop();
}

bool Decoder::push(int new_state, int pending_state, Action&& action) {
    return state_actions_[new_state][pending_state].push(std::move(action));
}

void Decoder::add_branch(const gui::gst::Element_ptr& source, QQuickItem* item) {
    // Named when its branch is made.
    gui::gst::Element_ptr sink(gst_element_factory_make("qmlglsink", nullptr));
    if (!sink)
        log::Entry(log::Severity::Error).write(Text::format("Cannot make an element of factory 'qmlglsink'."));
    // A sink brought to READY without its widget fails the whole pipeline.
    else
        g_object_set(sink.get(), "widget", static_cast<gpointer>(item), nullptr);
    {
        std::lock_guard lock(pending_mutex_);
        pending_adds_.insert(item);
    }
    // A dropped addition waits for nothing.
    if (!push(GST_STATE_READY, GST_STATE_VOID_PENDING, Action{Action_kind::add, source, item, std::move(sink)}))
        take_pending_add(item);
    gst_element_set_state(pipeline(), GST_STATE_READY);
}

bool Decoder::take_pending_add(QQuickItem* item) {
    std::lock_guard lock(pending_mutex_);
    const auto found = pending_adds_.find(item);
    if (found == pending_adds_.end()) return false;
    pending_adds_.erase(found);
    return true;
}

void Decoder::remove_branch(const gui::gst::Element_ptr& source, QQuickItem* item) {
    {
        std::lock_guard lock(pending_mutex_);
        pending_adds_.erase(item);
    }
    push(GST_STATE_READY, GST_STATE_NULL, Action{Action_kind::remove, source, item, {}});
    gst_element_set_state(pipeline(), GST_STATE_NULL);
}

bool Decoder::handle_message(GstMessage* message) {
    sv_handle_message(message);
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STATE_CHANGED ||
        GST_MESSAGE_SRC(message) != GST_OBJECT(pipeline()))
        return true;
    GstState old_state = GST_STATE_VOID_PENDING;
    GstState new_state = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_message_parse_state_changed(message, &old_state, &new_state, &pending);
    if (new_state < 0 || new_state > 4 || pending < 0 || pending > 4) return true;
    run_actions(new_state, pending, false);
    // A removal waits for the pipeline's way down through READY to NULL;
    // sent while the pipeline rested at READY, it sees NULL reached without
    // that step, and a branch made for it would stay, its sink holding the
    // gone item. Removals without a branch change nothing then: playing
    // again would move the pipeline past the state an addition waits for.
    if (new_state == GST_STATE_NULL && pending == GST_STATE_VOID_PENDING)
        run_actions(GST_STATE_READY, GST_STATE_NULL, true);
    return true;
}

void Decoder::run_actions(int new_state, int pending_state, bool only_made_branches) {
    Action action;
    while (state_actions_[new_state][pending_state].pop(action)) {
        if (action.kind == Action_kind::add) run_add(action);
        else if (!only_made_branches || branches_.count(action.item) != 0) run_remove(action);
        action = Action{};
    }
}

void Decoder::play() { gst_element_set_state(pipeline(), GST_STATE_PLAYING); }

void Decoder::run_add(Action& action) {
    if (!take_pending_add(action.item)) {
        // Removed before it was added: the item may be gone.
        play();
        return;
    }
    const std::string n = std::to_string(++branch_count_);
    GstElement* source = action.source.get();
    if (branches_.count(action.item) != 0) {
        // The item shows its stream already: adding its elements again
        // would connect the decodebin twice and swap the sink of a playing
        // glsinkbin.
        play();
        return;
    }
    Branch made{make("queue", "queue" + n), make("decodebin", "decoder_" + n), make("glsinkbin", "glsinkbin_" + n),
                std::move(action.sink)};
    if (made.sink) gst_object_set_name(GST_OBJECT(made.sink.get()), ("sink_" + n).c_str());
    // A branch without all its elements cannot show anything: drop it,
    // and keep the others playing.
    if (!source || !made.queue || !made.decodebin || !made.glsinkbin || !made.sink) {
        play();
        return;
    }
    // The message that ran this may be stale: the pipeline may have gone
    // on to PLAYING since and be waiting for its sinks to preroll. A live
    // source joining then stays PAUSED, gives no frame, and no sink ever
    // prerolls. The branch joins at READY.
    GstState state = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline(), &state, &pending, 0);
    if (state != GST_STATE_READY || pending != GST_STATE_VOID_PENDING)
        gst_element_set_state(pipeline(), GST_STATE_READY);
    const auto found = branches_.emplace(action.item, std::move(made)).first;
    Branch& branch = found->second;
    // Set up before they join the pipeline: add_branch and remove_branch
    // change the pipeline's state from other threads at any time, and a
    // sink brought to READY without its widget fails the whole pipeline.
    g_signal_connect(branch.decodebin.get(), "autoplug-select", G_CALLBACK(on_autoplug_select), &decoder_plugin_);
    g_signal_connect(branch.decodebin.get(), "pad-added", G_CALLBACK(on_pad_added), branch.glsinkbin.get());
    g_object_set(branch.glsinkbin.get(), "sink", branch.sink.get(), nullptr);
    GstBin* bin = GST_BIN(pipeline());
    if (gst_bin_add(bin, source) && gst_bin_add(bin, branch.queue.get()) && gst_bin_add(bin, branch.decodebin.get()))
        gst_bin_add(bin, branch.glsinkbin.get());
    // Linked before their states follow the pipeline's: a source that
    // plays unlinked fails with "not-linked" and restarts every branch. The
    // decodebin follows too: when the pipeline already heads for PLAYING,
    // playing it again does not reach a new child. Downstream first: a
    // source that starts before its queue pushes into a flushing pad and
    // pauses for good.
    gui::gst::link_elements(source, branch.queue.get());
    gui::gst::link_elements(branch.queue.get(), branch.decodebin.get());
    gst_element_sync_state_with_parent(branch.glsinkbin.get());
    gst_element_sync_state_with_parent(branch.sink.get());
    gst_element_sync_state_with_parent(branch.decodebin.get());
    gst_element_sync_state_with_parent(branch.queue.get());
    gst_element_sync_state_with_parent(source);
    play();
}

void Decoder::run_remove(Action& action) {
    const auto found = branches_.find(action.item);
    if (found == branches_.end()) {
        // Nothing to take out: the other items keep playing.
        play();
        return;
    }
    Branch& branch = found->second;
    GstElement* source = action.source.get();
    GstElement* elements[] = {source, branch.queue.get(), branch.decodebin.get(), branch.glsinkbin.get()};
    for (GstElement* element : elements)
        if (element != nullptr) gst_element_set_state(element, GST_STATE_NULL);
    GstBin* bin = GST_BIN(pipeline());
    for (GstElement* element : elements)
        if (element == nullptr || !gst_bin_remove(bin, element)) break;
    play();
    branches_.erase(found);
}

} // namespace tavin::gui::qml
